#pragma once
// The fake web service (fakeweb.py beside this file) as the Windows test
// programs use it: started for one test on a loopback address of its own,
// stopped when the object goes, with the requests it saw read back.
//
// How it starts: the test program calls CreateProcess on C:\qxtest\fakeweb.py
// (the build copies the script beside the test programs, with its executable
// bit). Wine does not find a Windows image there and executes the file as a
// host program, whose "#!" line names python3; the process runs outside the
// prefix, gets no Windows process handle and is not ended by the wineserver.
// So the service bounds its own life (time and request count) and ends when
// the test creates its stop file. Its files live in C:\qxtest.
//
// Ports 80 and 443 (the request service has no port in its URLs) need root or
// the kernel's unprivileged-port setting. Every 127.0.0.x reaches the host's
// loopback, so tests pick distinct addresses and can run side by side. HTTPS
// uses the name "localhost" (Wine matches no IP names in certificates), so it
// is always 127.0.0.1. A service whose address is taken (another HTTPS test,
// or the same test in another checkout's run) waits for it to be free.
#include <windows.h>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

struct FakeWebOptions {
    std::string address;          // 127.0.0.x
    std::string mode;             // ok, slow, empty, status, auth, hang, garbage, cutheaders, big, proxy (see fakeweb.py)
    std::string body;             // ok and status: the answer's body ("OK" when empty)
    int status;                   // status: the status code
    int size;                     // big: body size in bytes
    bool tls;                     // also listen on 443 with the test CA's certificate
    bool http;                    // listen on 80
    int proxyPort;                // proxy: the port it listens on
    int delayMs;                  // slow: how long it waits before it answers
    int maxSeconds;               // the service ends after this time at the latest
    int maxRequests;              // ... or after this many requests

    FakeWebOptions(const std::string& listenAddress, const std::string& answerMode)
        : address(listenAddress), mode(answerMode), status(200), size(300000), tls(false), http(true),
          proxyPort(8080), delayMs(0), maxSeconds(120), maxRequests(20) {}
};

struct FakeWebRequest {
    int port;
    bool tls;
    std::string method;
    std::string target;           // as sent: a path, or an absolute URI through a proxy
    std::string version;
    std::vector<std::pair<std::string, std::string> > headers;
    bool hasProxyCredentials;     // proxy mode: Basic Proxy-Authorization was sent
    std::string proxyUser;
    std::string proxyPassword;
    std::string body;

    // The value of the first header of that name (case-insensitive), or "".
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class FakeWebService {
public:
    // Starts the service under name (the base of its files) and waits until
    // it listens; IsReady() tells whether it does.
    FakeWebService(const std::string& name, const FakeWebOptions& options);
    // Creates the stop file and waits (at most 10 s) for the service to end.
    ~FakeWebService();

    bool IsReady() const { return ready; }
    // Still serving (it has not ended by its stop file or its bounds).
    bool IsRunning() const;
    // Every request recorded so far, oldest first.
    std::vector<FakeWebRequest> Requests() const;
    // Waits until at least count requests were recorded (false on time-out).
    bool WaitForRequests(size_t count, DWORD timeoutMs) const;

private:
    FakeWebService(const FakeWebService&);
    FakeWebService& operator=(const FakeWebService&);
    std::wstring File(const wchar_t* suffix) const;

    std::wstring base;
    bool ready;
};

// The test CA's certificate (DER), made by the first HTTPS service.
std::wstring FakeWebCaPath();
// Imports the test CA into the machine's trusted roots of this prefix, so that
// HTTPS to "localhost" is trusted without any flag.
bool ImportFakeWebCa();

} // namespace qxtest
