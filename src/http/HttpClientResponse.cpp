// Reading the response: the body on the data thread, single response items, and the
// simple form of OpenURL.
#include <cstring>

#include "diagnostics/Log.h"
#include "http/HttpClient.h"
#include "http/InternetErrors.h"
#include "platform/Event.h"

namespace vjm {

// Shared by GetDataChunk and the data thread. The data thread reads into its own
// buffer; GetDataChunk copies from it only after a read ended in time, so a read that
// finishes late never writes into a caller's buffer that is gone.
struct HttpClient::DataThreadContext {
    std::uint32_t size = 0;    // written before readStart is signalled
    std::vector<char> buffer;  // filled by the data thread
    std::uint32_t count = 0;   // written before readEnd is signalled
    // Auto-reset, so one Set lets a single wait through. The data thread does one read per signal
    // and then blocks again.
    Event readStart{Event::Mode::kAutoReset};
    Event readEnd{Event::Mode::kAutoReset};
    // Wakes a data thread that is idle between two chunks, so it can end without a new read
    // request.
    Event dataThreadEnd{Event::Mode::kAutoReset};
    // Atomic because GetDataChunk and the data thread read it without holding myDataThreadLock,
    // while StopDataThread writes it.
    std::atomic<bool> isShuttingDown{false};
};

namespace {

// The longest StopDataThread waits for the thread to end, one minute, before it sets the thread
// aside.
constexpr std::uint32_t kThreadEndWaitMs = 60000;
constexpr int kThreadPriorityHighest = 2;

// Logs the message text when InternetErrorText has one and the bare number otherwise. A second
// entry then gives the number in both cases.
void LogQueryFailure(std::uint32_t error) {
    if (const char* text = InternetErrorText(error))
        VJM_LOG_ERROR("QueryHTTPResponse", "QueryInfo fail %s", text);
    else
        VJM_LOG_ERROR("QueryHTTPResponse", "QueryInfo fail: %u", error);
    VJM_LOG_ERROR("QueryHTTPResponse", "HttpQueryInfo fail, e=%d", static_cast<int>(error));
}

// Translates a query code to the header name to look up. A null result makes QueryHTTPResponse
// report the header as not found.
const char* HeaderName(std::uint32_t info) {
    switch (info) {
        case HTTP_QUERY_CONTENT_TYPE:
            return "Content-Type";
        case HTTP_QUERY_CONTENT_LENGTH:
            return "Content-Length";
        case HTTP_QUERY_DATE:
            return "Date";
        case HTTP_QUERY_CONNECTION:
            return "Connection";
        case HTTP_QUERY_CONTENT_ENCODING:
            return "Content-Encoding";
        case HTTP_QUERY_LOCATION:
            return "Location";
        case HTTP_QUERY_SERVER:
            return "Server";
        case HTTP_QUERY_WWW_AUTHENTICATE:
            return "WWW-Authenticate";
        case HTTP_QUERY_PROXY_AUTHENTICATE:
            return "Proxy-Authenticate";
        case HTTP_QUERY_TRANSFER_ENCODING:
            return "Transfer-Encoding";
        default:
            return nullptr;
    }
}

}  // namespace

// Hands one read to the data thread and waits for it up to the data timeout. `count` is zeroed
// first, so it is valid on every later return; with 1000 bytes of body left and a size of 4096,
// the call returns S_OK and a count of 1000.
HRESULT HttpClient::GetDataChunk(std::uint32_t size, void* buffer, std::uint32_t* count) {
    if (!buffer || !count)
        return E_POINTER;
    *count = 0;
    if (!mySession.HasRequest()) {
        VJM_LOG_ERROR("GetDataChunk", "client not initialized, call OpenURL first");
        return HTTPCLIENT_E_HANDLE;
    }
    std::shared_ptr<DataThreadContext> context;
    {
        // The lock covers only starting the thread and copying the context pointer. It is released
        // before the wait so that StopDataThread can get in meanwhile, and the shared copy keeps
        // the context alive even if a new one replaces it.
        std::lock_guard<std::mutex> hold(myDataThreadLock);
        if (!myDataThread && !StartDataThread())
            return E_FAIL;
        context = myDataThreadContext;
    }
    context->size = size;
    context->count = 0;
    context->readStart.Set();
    if (!context->isShuttingDown) {
        // A negative timeout must be caught before the cast to unsigned and becomes an endless
        // wait.
        const bool ended = context->readEnd.Wait(
            myDataTimeout < 0 ? kInfinite : static_cast<std::uint32_t>(myDataTimeout));
        if (ended && !context->isShuttingDown) {
            // The copy is limited to the size the caller asked for, whatever the context holds.
            // The test for zero skips the copy when there is nothing to take.
            const std::uint32_t n = std::min(context->count, size);
            if (n)
                std::memcpy(buffer, context->buffer.data(), n);
            *count = n;
            return S_OK;
        }
    }
    // The wait ran out while no shutdown was under way. The flag is read again afterwards because
    // another thread may have begun a shutdown in the meantime.
    if (!context->isShuttingDown) {
        VJM_LOG_TRACE("GetDataChunk", "timeout when getting data");
        Close(false);
    }
    // A shutdown is reported as S_OK with a count of 0, in contrast to the E_FAIL of a timeout.
    if (context->isShuttingDown)
        return S_OK;
    VJM_LOG_TRACE("GetDataChunk", "!myDataThreadContext->isShuttingDown end of chunk");
    return E_FAIL;
}

// The caller must hold myDataThreadLock, as GetDataChunk does. Both members are assigned only
// after the thread has started, so a failed start leaves them as they were.
bool HttpClient::StartDataThread() {
    // The context (with its three triggers) is replaced; a thread still holding the
    // old one keeps it alive until it ends.
    auto context = std::make_shared<DataThreadContext>();
    auto thread = std::make_unique<Thread>();
    // The lambda holds its own share of the context but only a plain pointer to the client, so the
    // client object must outlive the thread.
    if (Failed(thread->Start([this, context] { return DataThread(context); }))) {
        VJM_LOG_ERROR("start data thread", "thread creation fail, e=%d", errno);
        return false;
    }
    Thread::SetPriority(*thread, kThreadPriorityHighest);
    myDataThreadContext = std::move(context);
    myDataThread = std::move(thread);
    return true;
}

// Serves one chunk per readStart signal until it is told to end or a read fails. Each way out sets
// readEnd first, because a GetDataChunk with an endless timeout would otherwise never wake.
std::uint32_t HttpClient::DataThread(const std::shared_ptr<DataThreadContext>& context) {
    for (;;) {
        // Index 0 is readStart; any other result means the thread has to end.
        if (Event::WaitAny(context->readStart, context->dataThreadEnd, kInfinite) != 0) {
            context->readEnd.Set();
            return 0;
        }
        // A shutdown can coincide with a read request, so the flag is checked once more before the
        // session is used.
        if (context->isShuttingDown) {
            VJM_LOG_TRACE("", "isShuttingDown");
            context->readEnd.Set();
            return 0;
        }
        // Like a blocking platform read: fill the buffer unless the body ends first.
        context->buffer.resize(context->size);
        std::size_t total = 0;
        std::uint32_t error = 0;
        // ReadBody may deliver less than was asked for: a size of 4096 could arrive as 1500, 1500
        // and 1096 bytes in three turns. An error or a read of 0 bytes stops the loop early.
        while (total < context->size) {
            std::size_t n = 0;
            error = mySession.ReadBody(context->buffer.data() + total, context->size - total, &n);
            if (error || n == 0)
                break;
            total += n;
        }
        context->count = static_cast<std::uint32_t>(total);
        // The end of the body is no error, so the thread stays and waits for the next request;
        // after a real error it ends.
        if (!error) {
            context->readEnd.Set();
            continue;
        }
        if (context->isShuttingDown)
            VJM_LOG_TRACE("", "InternetReadFile - isShuttingDown");
        else if (error == kInternetErrorConnectionAborted)
            VJM_LOG_TRACE("", "InternetReadFile aborted by caller");
        else
            VJM_LOG_ERROR("", "InternetReadFile fail, e=%d", static_cast<int>(error));
        context->readEnd.Set();
        return 0;
    }
}

// Holds the lock throughout, so no new data thread can start until the old one has ended or been
// set aside. Calling it with no thread does nothing.
void HttpClient::StopDataThread(bool shuttingDown) {
    std::lock_guard<std::mutex> hold(myDataThreadLock);
    if (!myDataThread)
        return;
    if (myDataThread->IsRunning()) {
        // The flag must be stored before the event is set: the thread answers the event with
        // readEnd, and a GetDataChunk woken by that reads the flag at once.
        myDataThreadContext->isShuttingDown = shuttingDown;
        myDataThreadContext->dataThreadEnd.Set();
    }
    // A thread that has not ended in time is moved to myAbandonedThreads, which keeps its object
    // alive. myDataThread is empty either way, so the next GetDataChunk starts afresh.
    if (!myDataThread->Join(kThreadEndWaitMs))
        myAbandonedThreads.push_back(std::move(myDataThread));
    myDataThread.reset();
}

// `length` is the buffer size on entry and the size of the result on return. A buffer that is too
// small gives E_FAIL with the needed size in `length`; `buffer` must not be null even when only
// asking for the size.
HRESULT HttpClient::QueryHTTPResponse(std::uint32_t level, std::uint32_t* length, void* buffer) {
    if (!length || !buffer)
        return E_POINTER;
    // The low 16 bits choose the item; the number flag lies above them and is tested on the full
    // value.
    const std::uint32_t info = level & 0xFFFFu;
    const bool asNumber = level & HTTP_QUERY_FLAG_NUMBER;
    std::optional<std::string> item;
    // Without a positive status code there is no response to query, which is reported as an
    // invalid handle.
    if (mySession.StatusCode() <= 0) {
        LogQueryFailure(kInternetErrorInvalidHandle);
        return E_FAIL;
    }
    switch (info) {
        case HTTP_QUERY_STATUS_CODE:
            item = std::to_string(mySession.StatusCode());
            break;
        case HTTP_QUERY_STATUS_TEXT:
            item = mySession.StatusText();
            break;
        case HTTP_QUERY_VERSION:
            item = mySession.HttpVersion();
            break;
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            item = mySession.RawHeaders();
            break;
        // For a custom query the buffer carries the header name in and the value out. The name is
        // copied before anything is written, and strnlen keeps the read within `length` if no
        // terminating zero is there.
        case HTTP_QUERY_CUSTOM: {
            const char* name = static_cast<const char*>(buffer);
            item = mySession.ResponseHeader(std::string(name, strnlen(name, *length)));
            break;
        }
        default:
            if (const char* name = HeaderName(info))
                item = mySession.ResponseHeader(name);
            break;
    }
    if (!item) {
        LogQueryFailure(kInternetErrorHeaderNotFound);
        return E_FAIL;
    }
    if (asNumber) {
        std::uint32_t number = 0;
        // Takes leading digits only: "1024 bytes" gives 1024, and "text/html" gives 0, still with
        // S_OK. Values from 4294967296 wrap around.
        for (char c : *item) {
            if (c < '0' || c > '9')
                break;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (*length < sizeof number) {
            *length = sizeof number;
            LogQueryFailure(kErrorInsufficientBuffer);
            return E_FAIL;
        }
        std::memcpy(buffer, &number, sizeof number);
        *length = sizeof number;
        return S_OK;
    }
    // The needed size counts the terminating zero but the size reported on success does not: "OK"
    // asks for 3 bytes and then returns 2.
    if (*length < item->size() + 1) {
        *length = static_cast<std::uint32_t>(item->size() + 1);
        LogQueryFailure(kErrorInsufficientBuffer);
        return E_FAIL;
    }
    std::memcpy(buffer, item->c_str(), item->size() + 1);
    *length = static_cast<std::uint32_t>(item->size());
    return S_OK;
}

// Wraps the full OpenURL and fetches the status text only when the request failed with a status
// outside 200 to 299. Otherwise the text stays empty and `statusTextLength` keeps its value.
HRESULT HttpClient::OpenURL(std::string_view url, std::uint32_t* statusTextLength, char* statusText,
                            std::uint32_t* status) {
    if (!statusTextLength || !statusText || !status)
        return E_POINTER;
    if (*statusTextLength > 0)
        statusText[0] = '\0';
    const HRESULT hr = OpenURL(url, status, nullptr, nullptr, false, nullptr);
    if (Succeeded(hr))
        return S_OK;
    VJM_LOG_ERROR("OpenURL", "fail, hr=0x%x", static_cast<unsigned>(hr));
    if (*status >= 200 && *status <= 299)
        return hr;
    VJM_LOG_ERROR("OpenURL", "HTTP status ret = %d", static_cast<int>(*status));
    // The result is ignored on purpose of the return value: the caller gets the request's own
    // error. If the text does not fit, it stays empty and the length tells the size needed.
    QueryHTTPResponse(HTTP_QUERY_STATUS_TEXT, statusTextLength, statusText);
    return hr;
}

}  // namespace vjm
