/*
 * Holds one process-wide set of reader callbacks, which static storage starts as NULL; each
 * registration replaces all three together.
 */
#include "util/UrlSettings.h"

namespace {
UrlSettingsSource source;
}

void SetUrlSettingsSource(ReadProxySettingsProc readProxySettings,
                          ReadCredentialsProc readProxyCredentials,
                          ReadCredentialsProc readServerCredentials)
{
    source.readProxySettings = readProxySettings;
    source.readProxyCredentials = readProxyCredentials;
    source.readServerCredentials = readServerCredentials;
}

const UrlSettingsSource& GetUrlSettingsSource() { return source; }
