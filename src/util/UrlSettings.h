#pragma once
// Where the HTTP request service reads the remote-access proxy setting and the
// stored proxy and server credentials. The service knows nothing of the store
// itself: its owner registers the readers once, before WinInet is bound and
// the request manager starts. With no readers registered there is no proxy
// option and no credentials.
#include <windows.h>

enum {
    kProxyServerBufferSize = 256,
    kProxyBypassBufferSize = 512,
    kCredentialBufferSize = 256
};

// server: kProxyServerBufferSize bytes, bypass: kProxyBypassBufferSize bytes.
// Returns TRUE when a proxy is configured.
typedef BOOL (*ReadProxySettingsProc)(char* server, char* bypass);
// user and password: kCredentialBufferSize bytes each; the password comes back
// in plain text. Returns TRUE when the user-name value exists.
typedef BOOL (*ReadCredentialsProc)(char* user, char* password);

struct UrlSettingsSource {
    ReadProxySettingsProc readProxySettings;
    ReadCredentialsProc readProxyCredentials;
    ReadCredentialsProc readServerCredentials;
};

// Registers the readers (NULL members, or a NULL source, read nothing).
void SetUrlSettingsSource(ReadProxySettingsProc readProxySettings,
                          ReadCredentialsProc readProxyCredentials,
                          ReadCredentialsProc readServerCredentials);
const UrlSettingsSource& GetUrlSettingsSource();
