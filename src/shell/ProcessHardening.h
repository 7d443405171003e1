#pragma once
// Start-up hardening of the elevated process.

// Where Windows offers it, refuses to follow junctions and mount points that
// were not made by an administrator (redirection trust). Looked up at run time;
// on systems without it nothing changes.
void EnableRedirectionGuard();
