/*
 * Gives the request service its built-in fault-report address, override location and agent name.
 */
#include "suitedata/ServiceEndpoints.h"

const char kFaultReportUploadUrl[] = "https://support.zenqo.com/report/upload.php";
const char kErrorReportUrlKey[] = "Software\\Norvalink\\Config";
const char kErrorReportUrlValue[] = "ErrorReportUrl";
const char kUrlAgentName[] = "ZenqoRA";
