#pragma once
// Addresses of the suite's web services that the request service knows.

// The built-in fault-report upload endpoint. A request whose URL contains it
// is sent as a POST. The "ErrorReportUrl" value (below) overrides it when the
// value is longer than 4 characters.
extern const char kFaultReportUploadUrl[];

// HKEY_CURRENT_USER key and value of the fault-report address override.
extern const char kErrorReportUrlKey[];
extern const char kErrorReportUrlValue[];

// Agent name the request service's root handle sends.
extern const char kUrlAgentName[];
