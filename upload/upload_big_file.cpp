#include "upload/upload_big_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/failure_texts.h"
#include "http/multipart_form.h"
#include "http/tiehttp.h"
#include "platform/chunk_memory.h"
#include "platform/events.h"
#include "platform/recording_file.h"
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

// The hosts as the events name them: each once, separated by blanks.
std::string ReachedHosts(const std::vector<std::string>& hosts) {
    std::string joined;
    for (const std::string& host : hosts) joined += (joined.empty() ? "" : " ") + host;
    return joined;
}

void MakeMultipartPost(TIEHTTP& client) {
    client.SetMultipartPOST(true);
    client.SetRequestMethod("POST");
}

// Sends the client's request and checks its reply text. A failed request is
// told with `errorPrefix`, any other reply as it came; a connection opened
// ahead for a request that now will not come is closed before either, and
// the system's log hears of the failure before the user does.
UploadEnd ExchangeExpecting(TIEHTTP& client, const UploadBigFileParams& params, const char* errorPrefix,
                            const char* expected, const std::string& name, UploadResult& result) {
    UploadEnd end = UploadEnd::Refused;
    try {
        client.Execute(params.uploadUrl);
        const std::string reply = UploadReplyText(client.ResponseLines());
        if (reply == expected) return UploadEnd::Accepted;
        result.failure = ShownReplyText(reply);
    } catch (const TIEHTTPError& e) {
        result.failure = errorPrefix + std::string(e.what());
        end = UploadEnd::Failed;
    }
    client.CloseConnectionAhead();
    events::RecordingFailed(name, client.FinalHost(), result.failure);
    if (client.RedirectRefused()) end = UploadEnd::RedirectRefused;
    if (params.failed) params.failed(end, result.failure);
    return end;
}

// What the steps of one upload share: the recording, opened once, so that
// what is decided on, what is sent and what is checked after the server's
// answer are the same file; what was decided of it; and what the event of
// its sending tells.
struct Upload {
    Upload(const UploadBigFileParams& p)
        : params(p), name(RecordingName(p.filePath)), recording(p.filePath, WritersCheck::Look) {}

    const UploadBigFileParams& params;
    const std::string name;
    RecordingFile recording;
    RecordingFate fate;
    UploadResult result;
    std::chrono::steady_clock::time_point started;
    int requests = 0;
    std::vector<std::string> reached;  // the hosts that had chunks, each once

    void Progress(std::int64_t sent) {
        if (params.progress) params.progress(sent, recording.Facts().size);
    }
    // A program that opens the recording for writing while it is sent (a
    // viewer's second study) ends its upload at once: the server must not
    // save a part of it, and the file stays for a later run.
    void StopWhenWritten() {
        if (recording.WriterArrived())
            throw RecordingError(
                StayReason::WriterArrived,
                FileError(FileAction::Send, params.filePath, FileProblem::OpenedForWritingWhileSent).what());
    }
};

// Whether the recording goes: false when there is nothing to send; throws
// its RecordingError when it stays (which UploadBigFile makes its end).
bool Decide(Upload& upload) {
    upload.fate = DecideRecordingFate(upload.name, upload.params.filePath, upload.recording.Facts(),
                                      upload.params.records, upload.params.userId);
    upload.result.unchecked = upload.fate.unchecked;
    // No file (a folder does not count): no chunk file, no request, no message.
    if (upload.fate.kind == RecordingFate::Kind::NoRecording) return false;
    // The logon run sends what was noted for its server, and nothing else.
    if (upload.params.notedOnly &&
        !NotedForTheServer(upload.name, upload.recording.Facts(), upload.params.records))
        return false;
    if (upload.fate.kind == RecordingFate::Kind::Stays) throw *upload.fate.stays;
    return true;
}

// "start" with the first chunk, "more" with every later one, each through
// the chunk file; an empty recording sends no chunk.
UploadEnd SendChunks(Upload& upload, TIEHTTP& chunkClient, ChunkFile& chunk) {
    const UploadBigFileParams& params = upload.params;
    // The fate has checked that the size fits the exchange's signed 32 bits.
    const std::int64_t size = upload.recording.Facts().size;
    std::int32_t remaining = static_cast<std::int32_t>(size);
    std::vector<char> buffer(kChunkSize);
    const char* command = "start";
    while (remaining > 0) {
        upload.StopWhenWritten();
        const std::int32_t copied = remaining < kChunkSize ? remaining : kChunkSize;
        ReadExactly(upload.recording, buffer.data(), static_cast<std::size_t>(copied));
        remaining -= copied;

        chunk.Write(buffer.data(), static_cast<std::size_t>(copied));
        chunkClient.AddFormField("cmd", command);
        command = "more";
        chunkClient.AddFormField("filename", upload.name);
        chunkClient.AddFormFile("file", chunk.Path());
        chunkClient.SetTimeout(params.timeouts.chunkSeconds);
        // The next chunk, or the save request, follows at once.
        chunkClient.AnnounceAnotherRequest(FollowingBodySizes(remaining, upload.name, chunk.Path(), upload.fate.sendAs));
        ++upload.requests;
        upload.Progress(size - remaining - copied);
        const UploadEnd end = ExchangeExpecting(chunkClient, params, "1 ", "OK", upload.name, upload.result);
        if (end != UploadEnd::Accepted) return end;
        NoteHosts(chunkClient, upload.reached);
        chunk.Delete();
    }
    upload.StopWhenWritten();
    return UploadEnd::Accepted;
}

// The save request, with the user the recording goes as, through a client
// of its own; its event once the server answered "END".
UploadEnd Save(Upload& upload) {
    const UploadBigFileParams& params = upload.params;
    TIEHTTP saveClient;
    MakeMultipartPost(saveClient);
    saveClient.SetRedirectCheck(params.redirectCheck);
    for (const FormField& field : SaveFields(upload.name, upload.fate.sendAs))
        saveClient.AddFormField(field.name, field.value);
    if (params.timeouts.saveSeconds) saveClient.SetTimeout(*params.timeouts.saveSeconds);
    ++upload.requests;
    upload.Progress(upload.recording.Facts().size);
    const UploadEnd end = ExchangeExpecting(saveClient, params, "2 ", "END", upload.name, upload.result);
    if (end != UploadEnd::Accepted) return end;
    // The hosts that got the recording's bytes, or for an empty one the
    // save request's.
    if (upload.reached.empty()) NoteHosts(saveClient, upload.reached);
    events::RecordingSent(upload.name, upload.recording.Facts().size, ReachedHosts(upload.reached),
                          upload.fate.sendAs, upload.requests, std::chrono::steady_clock::now() - upload.started);
    return end;
}

// The server holds the bytes as they were when the recording was opened.
// A recording that another program opened for writing since then (its
// bytes would go with it), that changed, or whose name leads to another
// file now, is kept, and the next run sends it again.
void DeleteSent(Upload& upload) {
    switch (upload.recording.DeleteUnlessWritten()) {
        case DeleteOutcome::Deleted:
            // The record of who recorded it goes with the recording.
            if (upload.params.records && upload.fate.recorded) upload.params.records->Sent(*upload.fate.recorded);
            break;
        case DeleteOutcome::WriterOpened:
        case DeleteOutcome::Changed: {
            const std::string why =
                FileError(FileAction::Delete, upload.params.filePath, FileProblem::OpenedForWritingWhileSent).what();
            events::RecordingKept(upload.name, ReachedHosts(upload.reached), why);
            upload.result.kept.emplace(StayReason::SentButKept, why);
            break;
        }
        case DeleteOutcome::NotDeleted: {
            // Sent again by the next run: the server then holds it twice,
            // which IT and the user must hear of.
            const std::string& why = upload.recording.DeleteFailure();
            events::RecordingKept(upload.name, ReachedHosts(upload.reached), why);
            upload.result.kept.emplace(StayReason::SentNotDeleted, why, why);
            break;
        }
        case DeleteOutcome::Replaced:  // the file in its place is another recording
            break;
    }
}

}  // namespace

std::string ShownReplyText(const std::string& reply) {
    if (reply.size() <= kShownReplyBytes) return reply;
    return reply.substr(0, CharacterStartAtOrBefore(reply, kShownReplyBytes)) + "[...]";
}

UploadResult UploadBigFile(const UploadBigFileParams& params) {
    Upload upload(params);
    try {
        if (!Decide(upload)) return upload.result;
        KeepChunkMemory();

        ChunkFile chunk;
        // One client for every chunk, which stays until the save request is
        // answered: what it opened ahead for that request goes with it.
        TIEHTTP chunkClient;
        MakeMultipartPost(chunkClient);
        chunkClient.SetRedirectCheck(params.redirectCheck);
        upload.started = std::chrono::steady_clock::now();

        upload.result.end = SendChunks(upload, chunkClient, chunk);
        if (upload.result.end != UploadEnd::Accepted) return upload.result;
        upload.result.end = Save(upload);
        if (upload.result.end != UploadEnd::Accepted) return upload.result;
        DeleteSent(upload);
    } catch (const RecordingError& stays) {
        upload.result.end = UploadEnd::Stays;
        upload.result.stays.emplace(stays);
    }
    return upload.result;
}

}  // namespace vask
