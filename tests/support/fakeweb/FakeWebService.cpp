#include "FakeWebService.h"
#include <wincrypt.h>
#include <sstream>
#include "TestSupport.h"

namespace qxtest {

namespace {

// Turns each byte into one wide character without decoding a code page, which keeps ASCII text
// unchanged.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(),
                                                  (int)a.size(), b.c_str(), (int)b.size()) == CSTR_EQUAL;
}

// Starts the script; Wine executes it as a host program. Its standard streams
// are NUL: inherited pipes would keep the test runner waiting for the service.
bool StartScript(const std::wstring& commandLine)
{
    // The handle must be inheritable, and CreateProcessW must be told to inherit handles, or the
    // child could not use NUL as its standard streams.
    SECURITY_ATTRIBUTES inherit = { sizeof(inherit), NULL, TRUE };
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, NULL);
    STARTUPINFOW startup = { sizeof(startup) };
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets a modifiable copy instead of the
    // caller's const string.
    std::wstring line = commandLine;
    std::wstring dir = TestBinDir();
    BOOL started = CreateProcessW(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, dir.c_str(), &startup, &info);
    if (info.hProcess)
        CloseHandle(info.hProcess);
    if (info.hThread)
        CloseHandle(info.hThread);
    // The child holds its own inherited copy, so closing this one does not affect its streams.
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    // True means that the process was created, not that the service listens yet; the constructor
    // waits for that separately.
    return started != FALSE;
}

}  // namespace

std::string FakeWebRequest::Header(const std::string& name) const
{
    for (size_t i = 0; i < headers.size(); ++i)
        if (EqualsNoCase(headers[i].first, name))
            return headers[i].second;
    return std::string();
}

// Tells a header sent with an empty value from a missing one, since Header returns "" for both.
bool FakeWebRequest::HasHeader(const std::string& name) const
{
    for (size_t i = 0; i < headers.size(); ++i)
        if (EqualsNoCase(headers[i].first, name))
            return true;
    return false;
}

std::wstring FakeWebService::File(const wchar_t* suffix) const
{
    return TestBinFile(base + suffix);
}

FakeWebService::FakeWebService(const std::string& name, const FakeWebOptions& options)
    : base(Widen(name)), ready(false)
{
    DeleteFileW(File(L".log").c_str());
    DeleteFileW(File(L".ready").c_str());
    DeleteFileW(File(L".done").c_str());
    DeleteFileW(File(L".stop").c_str());
    std::wostringstream line;
    line << Quote(TestBinFile(L"fakeweb.py")) << L" --name " << base << L" --address " << Widen(options.address)
         << L" --mode " << Widen(options.mode) << L" --status " << options.status << L" --size " << options.size
         << L" --proxy-port " << options.proxyPort << L" --max-seconds " << options.maxSeconds
         << L" --max-requests " << options.maxRequests << L" --delay-ms " << options.delayMs;
    if (!options.body.empty())
        line << L" --body " << Quote(Widen(options.body));
    if (options.tls)
        line << L" --tls";
    if (!options.http)
        line << L" --http-port 0";
    if (!StartScript(line.str()))
        return;
    // The service may first wait (up to 90 s) for its address to be free:
    // HTTPS services share 127.0.0.1:443, and test runs of other checkouts on
    // the same machine use the same addresses.
    ready = WaitUntil([this] { return FileExists(File(L".ready")) || FileExists(File(L".done")); }, 100000)
            && FileExists(File(L".ready"));
}

FakeWebService::~FakeWebService()
{
    WriteTextFile(File(L".stop"), "stop\n");
    // The result is ignored: after 10 s the destructor returns even if .done has not appeared.
    WaitUntil([this] { return FileExists(File(L".done")); }, 10000);
}

bool FakeWebService::IsRunning() const
{
    return ready && !FileExists(File(L".done"));
}

// The log holds one "key value" pair per line, with "request" opening a record and "end" closing
// it. A record still being written has no "end" yet and is left out, so a call made while the
// service runs returns completed requests. Unknown keys are skipped.
std::vector<FakeWebRequest> FakeWebService::Requests() const
{
    std::vector<FakeWebRequest> requests;
    std::istringstream log(ReadTextFile(File(L".log")));
    std::string line;
    FakeWebRequest current;
    while (std::getline(log, line)) {
        size_t space = line.find(' ');
        // Without a space, as in "end", find gives npos and substr takes the whole line as the
        // key.
        std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "request") {
            current = FakeWebRequest();
            current.port = 0;
            current.tls = false;
            current.hasProxyCredentials = false;
        } else if (key == "port") {
            current.port = atoi(value.c_str());
        } else if (key == "tls") {
            current.tls = value == "1";
        } else if (key == "method") {
            current.method = value;
        } else if (key == "target") {
            current.target = value;
        } else if (key == "version") {
            current.version = value;
        } else if (key == "header") {
            // "header Host: localhost" arrives here as "Host: localhost"; the colon is at 4,
            // giving the name "Host" and, from position 6, the value "localhost". Without ": " the
            // whole text becomes the name and the value is empty.
            size_t colon = value.find(": ");
            current.headers.push_back(std::make_pair(value.substr(0, colon),
                                                     colon == std::string::npos ? "" : value.substr(colon + 2)));
        } else if (key == "proxy-user") {
            current.hasProxyCredentials = true;
            current.proxyUser = value;
        } else if (key == "proxy-password") {
            current.proxyPassword = value;
        } else if (key == "body") {
            current.body = value;
        } else if (key == "end") {
            requests.push_back(current);
        }
    }
    return requests;
}

// The count runs from the start of the service, not from this call: after one recorded request,
// waiting for the next takes count 2.
bool FakeWebService::WaitForRequests(size_t count, DWORD timeoutMs) const
{
    return WaitUntil([this, count] { return Requests().size() >= count; }, timeoutMs);
}

std::wstring FakeWebCaPath()
{
    return TestBinFile(L"fakeweb-ca\\ca.der");
}

bool ImportFakeWebCa()
{
    // The file appears with the first HTTPS service; before that the text is empty and the import
    // returns false. The length is passed along with the data, so zero bytes in the DER encoding
    // do not cut it short.
    std::string der = ReadTextFile(FakeWebCaPath());
    if (der.empty())
        return false;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store)
        return false;
    // Replacing an existing entry lets tests import the same certificate repeatedly without an
    // error for the duplicate.
    BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                  reinterpret_cast<const BYTE*>(der.data()), (DWORD)der.size(),
                                                  CERT_STORE_ADD_REPLACE_EXISTING, NULL);
    CertCloseStore(store, 0);
    return added != FALSE;
}

} // namespace qxtest
