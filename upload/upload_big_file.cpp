#include "upload/upload_big_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "http/multipart_form.h"
#include "http/tiehttp.h"
#include "platform/chunk_memory.h"
#include "platform/events.h"
#include "platform/recording_file.h"
#include "platform/report_rules.h"
#include "platform/system.h"
#include "platform/text.h"
#include "upload/attribution.h"
#include "upload/chunk_file.h"

namespace vask {
namespace {

constexpr std::int32_t kChunkSize = 65536;

// The recording's name, as the server will store it. Only the system's own
// separators cut it: on Linux a backslash is an ordinary byte of a file name,
// and the name sent must be the one the recording has. The form's file part
// (LastPathComponent) may cut at both, since it only ever names the chunk
// file, a name the program made itself.
std::string RecordingName(const std::string& path) {
    const char* separators = PathSeparator() == '\\' ? "\\/" : "/";
    return path.substr(path.find_last_of(separators) + 1);
}

// The upload script's own reply rule, unlike the client's decoding of a reply
// into lines: the lines joined again, each ended by CR LF, without the
// leading and trailing bytes 0 to 32; only an exact match accepts. Built in
// one piece of its final size: a reply's lines may be large.
std::string UploadReplyText(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) text.append(line).append("\r\n");
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    text.erase(end);
    text.erase(0, begin);
    return text;
}

// Reads the next size bytes of the recording; a failed read or an end
// before them keeps the recording for a later run.
void ReadExactly(RecordingFile& recording, char* buffer, std::size_t size) {
    while (size > 0) {
        std::size_t got = 0;
        try {
            got = recording.Read(buffer, size);
        } catch (const std::runtime_error& e) {
            throw RecordingError(StayReason::Unreadable, e.what(), e.what());
        }
        if (got == 0) {
            const std::string message = FileError(FileAction::Read, recording.Path(), FileProblem::EndedBeforeItsSize).what();
            throw RecordingError(StayReason::Unreadable, message, message);
        }
        buffer += got;
        size -= got;
    }
}

// The save request's fields, in their order: the one source of both the
// request sent and the length announced for it ahead, so that a request
// opened ahead with that length is the one that goes.
std::vector<FormField> SaveFields(const std::string& name, const std::string& sendAs) {
    return {{"filename", name}, {"cmd", "save"}, {"userid", sendAs}};
}

// The body lengths of the two requests after a chunk request, as far as there
// are any: the chunks still to send, then the save request.
std::vector<std::size_t> FollowingBodySizes(std::int32_t remaining, const std::string& name,
                                            const std::string& chunkPath, const std::string& sendAs) {
    std::vector<std::size_t> sizes;
    while (sizes.size() < 2 && remaining > 0) {
        const std::int32_t next = remaining < kChunkSize ? remaining : kChunkSize;
        sizes.push_back(MultipartBodySize({{"cmd", "more"}, {"filename", name}},
                                          {{"file", LastPathComponent(chunkPath), static_cast<std::size_t>(next)}}));
        remaining -= next;
    }
    if (sizes.size() < 2) sizes.push_back(MultipartBodySize(SaveFields(name, sendAs), {}));
    return sizes;
}

// Adds the hosts the client's last request reached that are not noted yet.
void NoteHosts(const TIEHTTP& client, std::vector<std::string>& hosts) {
    for (const std::string& host : client.ReachedHosts())
        if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
}

void MakeMultipartPost(TIEHTTP& client) {
    client.SetMultipartPOST(true);
    client.SetRequestMethod("POST");
}

// Sends the client's request and checks its reply text. A failed request is
// shown with `errorPrefix`, any other reply as it came, either with the
// report's notice unless a redirect was refused; a connection opened ahead
// for a request that now will not come is closed before either, and the
// system's log hears of the failure before the box waits for the user.
UploadEnd ExchangeExpecting(Application& app, TIEHTTP& client, const std::string& url, const char* errorPrefix,
                            const char* expected, const std::string& name, UploadReport* report) {
    std::string message;
    try {
        client.Execute(url);
        const std::string reply = UploadReplyText(client.ResponseLines());
        if (reply == expected) return UploadEnd::Accepted;
        message = ShownReplyText(reply);
    } catch (const TIEHTTPError& e) {
        message = errorPrefix + std::string(e.what());
    }
    client.CloseConnectionAhead();
    events::RecordingFailed(name, client.FinalHost(), message);
    const bool redirectRefused = client.RedirectRefused();
    if (report) report->failure = message;
    const bool notice = !redirectRefused && report && !report->failureNotice.empty();
    app.ShowMessage(notice ? message + "\n" + report->failureNotice : message);
    return redirectRefused ? UploadEnd::RedirectRefused : UploadEnd::Refused;
}

}  // namespace

std::string ShownReplyText(const std::string& reply) {
    if (reply.size() <= kShownReplyBytes) return reply;
    return reply.substr(0, CharacterStartAtOrBefore(reply, kShownReplyBytes)) + "[...]";
}

UploadEnd UploadBigFile(Application& app, const std::string& filePath, const std::string& uploadUrl,
                        const std::string& userId, const UploadTimeouts& timeouts, const RedirectCheck& redirectCheck,
                        Attribution* records, RecordingNotes* notes, UploadReport* report) {
    const std::string name = RecordingName(filePath);
    // One open: what is decided on, what is sent and what is checked after
    // the server's answer are the same file.
    RecordingFile recording(filePath, WritersCheck::Look);
    const RecordingFate fate = DecideRecordingFate(name, filePath, recording.Facts(), records, userId);
    if (notes) notes->unchecked = fate.unchecked;
    // No file (a folder does not count): no chunk file, no request, no message.
    if (fate.kind == RecordingFate::Kind::NoRecording) return UploadEnd::NotThere;
    // The logon run sends what was noted for its server, and nothing else.
    if (report && report->notedOnly && !NotedForTheServer(name, recording.Facts(), records))
        return UploadEnd::NotThere;
    if (fate.kind == RecordingFate::Kind::Stays) throw *fate.stays;
    KeepChunkMemory();

    ChunkFile chunk;
    TIEHTTP chunkClient;
    MakeMultipartPost(chunkClient);
    chunkClient.SetRedirectCheck(redirectCheck);

    // A program that opens the recording for writing while it is sent
    // (a viewer's second study) ends its upload at once: the server must
    // not save a part of it, and the file stays for a later run.
    const auto stopWhenWritten = [&] {
        if (recording.WriterArrived())
            throw RecordingError(StayReason::WriterArrived,
                                 FileError(FileAction::Send, filePath, FileProblem::OpenedForWritingWhileSent).what());
    };
    // The fate has checked that the size fits the exchange's signed 32 bits.
    const std::int64_t size = recording.Facts().size;
    std::int32_t remaining = static_cast<std::int32_t>(size);
    const auto started = std::chrono::steady_clock::now();
    int requests = 0;
    std::vector<std::string> reached;  // the hosts that had chunks, each once
    std::vector<char> buffer(kChunkSize);

    // "start" with the first chunk, "more" with every later one; an empty
    // recording sends no chunk, only the save request.
    const char* command = "start";
    while (remaining > 0) {
        stopWhenWritten();
        const std::int32_t copied = remaining < kChunkSize ? remaining : kChunkSize;
        ReadExactly(recording, buffer.data(), static_cast<std::size_t>(copied));
        remaining -= copied;

        chunk.Write(buffer.data(), static_cast<std::size_t>(copied));
        chunkClient.AddFormField("cmd", command);
        command = "more";
        chunkClient.AddFormField("filename", name);
        chunkClient.AddFormFile("file", chunk.Path());
        chunkClient.SetTimeout(timeouts.chunkSeconds);
        // The next chunk, or the save request, follows at once.
        chunkClient.AnnounceAnotherRequest(FollowingBodySizes(remaining, name, chunk.Path(), fate.sendAs));
        ++requests;
        if (report && report->progress) report->progress(size - remaining - copied, size);
        const UploadEnd chunkEnd = ExchangeExpecting(app, chunkClient, uploadUrl, "1 ", "OK", name, report);
        if (chunkEnd != UploadEnd::Accepted) return chunkEnd;
        NoteHosts(chunkClient, reached);
        chunk.Delete();
    }
    stopWhenWritten();

    std::string host;
    {
        TIEHTTP saveClient;
        MakeMultipartPost(saveClient);
        saveClient.SetRedirectCheck(redirectCheck);
        for (const FormField& field : SaveFields(name, fate.sendAs)) saveClient.AddFormField(field.name, field.value);
        if (timeouts.saveSeconds) saveClient.SetTimeout(*timeouts.saveSeconds);
        ++requests;
        if (report && report->progress) report->progress(size, size);
        const UploadEnd saveEnd = ExchangeExpecting(app, saveClient, uploadUrl, "2 ", "END", name, report);
        if (saveEnd != UploadEnd::Accepted) return saveEnd;
        // The hosts that got the recording's bytes, or for an empty one the
        // save request's.
        if (reached.empty()) NoteHosts(saveClient, reached);
        for (const std::string& reachedHost : reached) host += (host.empty() ? "" : " ") + reachedHost;
        events::RecordingSent(name, size, host, fate.sendAs, requests, std::chrono::steady_clock::now() - started);
    }

    // The server holds the bytes as they were when the recording was opened.
    // A recording that another program opened for writing since then (its
    // bytes would go with it), that changed, or whose name leads to another
    // file now, is kept, and the next run sends it again.
    switch (recording.DeleteUnlessWritten()) {
        case DeleteOutcome::Deleted:
            // The record of who recorded it goes with the recording.
            if (records && fate.recorded) records->Sent(*fate.recorded);
            break;
        case DeleteOutcome::WriterOpened:
        case DeleteOutcome::Changed:
            events::RecordingKept(name, host);
            if (notes)
                notes->kept.emplace(StayReason::SentButKept,
                                    FileError(FileAction::Delete, filePath, FileProblem::OpenedForWritingWhileSent).what());
            break;
        case DeleteOutcome::Replaced:    // the file in its place is another recording
        case DeleteOutcome::NotDeleted:  // a failed deletion is let go: it is sent again
            break;
    }
    return UploadEnd::Accepted;
}

}  // namespace vask
