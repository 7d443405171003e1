#pragma once
// Stops and deletes the agent's kernel driver service "QXNT40K" (NT family
// only; nothing on the 9x family). When the service does not exist nothing is
// started. Otherwise "net stop qxnt40k" is started hidden from the system
// folder, and after two seconds the service is sent a stop request and
// deleted; both outcomes are ignored. Its own handles are closed before it
// returns, so the service is gone then unless another program holds one.
void RemoveAgentDriverService();
