#include "http/request_run.h"

#include <cstddef>
#include <memory>
#include <system_error>
#include <utility>

#include "http/http_errors.h"
#include "http/reply_headers.h"
#include "http/reply_inflate.h"
#include "http/reply_lines.h"
#include "http/request_job.h"
#include "http/worker_thread.h"
#include "platform/text.h"

namespace vask {

namespace {

// Throws the error that a transport's result stands for; 0 stands for none.
void ThrowOnFailure(int result, const std::string& host) {
    if (result > 0) throw StackError(result);
    if (result == kTransportNoSession || result == kTransportNoRequest || result == kTransportProxyAsksForCredentials)
        throw ClientError(static_cast<HttpErrorCode>(result));
    if (result == kTransportNoConnection) throw ClientError(kTransportNoConnection, {host});
    if (result < 0) throw StackError(kErrorInternal);
}

}  // namespace

TIEHTTPError StackError(int number) { return TIEHTTPError(StackErrorMessage(number)); }

TIEHTTPError ClientError(HttpErrorCode code, std::initializer_list<std::string> values) {
    return TIEHTTPError("tiehttp error: " + HttpErrorText(code, values));
}

RequestReply RunRequest(TransportRequest request, int timeoutSeconds, const RequestAddress& address) {
    std::unique_ptr<Transport> transport = MakeTransport();
    if (!transport) throw ClientError(kTransportNoSession);
    auto job = std::make_shared<RequestJob>(std::move(transport), std::move(request), timeoutSeconds);
    try {
        RunOnWorkerThread([job] { RequestJob::Run(job); });
    } catch (const std::system_error&) {
        throw ClientError(kTransportNoRequest);
    }
    // No window message is processed between the slices: this client has no
    // message loop to run.
    try {
        while (!job->WaitSlice()) {
            if (job->DeadlinePassed()) {
                job->GiveUp();
                return {};
            }
        }
    } catch (const std::system_error&) {
        job->GiveUp();
        throw TIEHTTPError(HttpErrorText(kClientWaitFailed, {"0", "0"}));
    }

    ThrowOnFailure(job->Result(), address.host);
    RequestReply reply;
    reply.headers = job->Headers();
    // No server sends a 407: its page is the proxy's.
    if (ReplyStatus(reply.headers) == 407) throw ClientError(kTransportProxyAsksForCredentials);
    reply.cookies = HeaderValues(reply.headers, "Set-Cookie");
    reply.redirect = RedirectOf(reply.headers);
    if (reply.redirect) return reply;
    // Each stage lets go of the one before: a reply takes at most the body's
    // limit twice while it is decompressed, then the decoded text and the
    // lines' own limit.
    Decompressed body = DecompressReplyBody(std::move(job->Body()), address.url);
    std::string().swap(job->Body());
    if (body.tooLarge) throw StackError(kErrorInvalidServerResponse);
    LinesOfReply lines = ReplyLines(reply.headers, body.body, &UnicodeToNative);
    if (lines.tooLarge) throw StackError(kErrorInvalidServerResponse);
    reply.lines = std::move(lines.lines);
    return reply;
}

}  // namespace vask
