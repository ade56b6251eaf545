// The multipart form: any fields and files, put in any order, must come back
// from the body, read by a small strict parser, as exactly the form's
// entries: every field first, then every file, each once, in their order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "http/multipart_form.h"
#include "platform/text.h"

namespace {

struct Part {
    std::string name;
    bool isFile = false;
    std::string fileName;
    std::string content;
    bool operator==(const Part& o) const {
        return name == o.name && isFile == o.isFile && fileName == o.fileName && content == o.content;
    }
};

const std::string kCrLf = "\r\n";
const std::string kDelimiter = std::string("--") + vask::kMultipartBoundary;

// Reads `expected` at `at` and moves past it.
bool Expect(const std::string& body, std::size_t& at, const std::string& expected) {
    if (body.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
}

// Reads up to the next `end` and moves past it.
bool ReadUntil(const std::string& body, std::size_t& at, const std::string& end, std::string& out) {
    const std::size_t found = body.find(end, at);
    if (found == std::string::npos) return false;
    out = body.substr(at, found - at);
    at = found + end.size();
    return true;
}

// The parts of a body in exactly the client's layout; false for anything else.
bool ParseStrictly(const std::string& body, std::vector<Part>& parts) {
    std::size_t at = 0;
    if (!Expect(body, at, kDelimiter)) return false;
    for (;;) {
        if (Expect(body, at, "--" + kCrLf)) return at == body.size();
        if (!Expect(body, at, kCrLf)) return false;
        Part part;
        if (!Expect(body, at, "Content-Disposition: form-data; name=\"")) return false;
        if (!ReadUntil(body, at, "\"", part.name)) return false;
        if (Expect(body, at, "; filename=\"")) {
            part.isFile = true;
            if (!ReadUntil(body, at, "\"", part.fileName)) return false;
            if (!Expect(body, at, kCrLf + "Content-Transfer-Encoding: binary" + kCrLf + kCrLf)) return false;
        } else if (!Expect(body, at, kCrLf + kCrLf)) {
            return false;
        }
        if (!ReadUntil(body, at, kCrLf + kDelimiter, part.content)) return false;
        parts.push_back(part);
    }
}

// What a part's header can carry, as the program's names are: no quote and
// no line break.
std::string Name(FuzzedDataProvider& input) {
    static const char* const kNames[] = {"cmd", "filename", "file", "userid", "Cmd"};
    if (input.ConsumeBool()) return kNames[input.ConsumeIntegralInRange<int>(0, 4)];
    std::string name = input.ConsumeRandomLengthString(16);
    for (char& c : name)
        if (c == '"' || c == '\r' || c == '\n') c = '_';
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<vask::FormField> fields;
    std::vector<vask::FormFile> files;
    const int entries = input.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < entries; ++i) {
        if (input.ConsumeBool()) {
            std::string name = Name(input);
            vask::PutFormField(fields, vask::FormField{name, input.ConsumeRandomLengthString(256)});
        } else {
            std::string name = Name(input);
            const std::string path = input.ConsumeRandomLengthString(32);
            std::string fileName = vask::LastPathComponent(path);
            FUZZ_CHECK(fileName.find_first_of("/\\") == std::string::npos);
            for (char& c : fileName)
                if (c == '"' || c == '\r' || c == '\n') c = '_';
            vask::PutFormFile(files, vask::FormFile{name, fileName, input.ConsumeRandomLengthString(1024)});
        }
    }

    // A name is given once; putting it again replaces the entry in place.
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = i + 1; j < fields.size(); ++j) FUZZ_CHECK(fields[i].name != fields[j].name);
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j) FUZZ_CHECK(files[i].name != files[j].name);

    std::vector<Part> expected;
    for (const auto& f : fields) expected.push_back(Part{f.name, false, "", vask::NativeToUtf8(f.value)});
    for (const auto& f : files) expected.push_back(Part{f.name, true, f.fileName, f.content});
    // The boundary is fixed; content that holds the delimiter line cannot be
    // told apart from it by any reader of the form.
    for (const Part& p : expected)
        if (p.content.find(kCrLf + kDelimiter) != std::string::npos ||
            p.content.compare(0, kDelimiter.size(), kDelimiter) == 0)
            return 0;

    const std::string body = vask::BuildMultipartBody(fields, files);
    std::vector<Part> parsed;
    FUZZ_CHECK(ParseStrictly(body, parsed));
    FUZZ_CHECK(parsed == expected);
    return 0;
}
