/*
 * Keeps a form's entries unique by name and writes them out as one multipart body. The size
 * function runs the same builder on files with empty contents, so the announced length and the
 * real body can't drift apart when the layout changes.
 */
#include "http/multipart_form.h"

#include <utility>

#include "platform/text.h"

namespace vask {

const char* const kMultipartBoundary = "-----------------------------7cf87224d2020a";

namespace {

// Names are compared byte for byte, so "cmd" and "Cmd" are two entries. A replaced entry keeps its
// position, and with it its place in the body.
template <typename Entry>
void PutByName(std::vector<Entry>& entries, Entry entry) {
    for (auto& existing : entries) {
        if (existing.name == entry.name) {
            existing = std::move(entry);
            return;
        }
    }
    entries.push_back(std::move(entry));
}

}  // namespace

void PutFormField(std::vector<FormField>& fields, FormField field) { PutByName(fields, std::move(field)); }

void PutFormFile(std::vector<FormFile>& files, FormFile file) { PutByName(files, std::move(file)); }

std::string LastPathComponent(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    // A path that ends in a separator gives an empty name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string BuildMultipartBody(const std::vector<FormField>& fields, const std::vector<FormFile>& files) {
    const std::string crlf = "\r\n";
    const std::string delimiter = std::string("--") + kMultipartBoundary + crlf;
    // The closing line is a delimiter plus two hyphens. The sum is only a reservation: field
    // lengths aren't counted, and the string grows if it needs more.
    std::size_t size = delimiter.size() + 2;
    for (const auto& file : files) size += file.content.size() + 256;
    std::string body;
    body.reserve(size);
    for (const auto& field : fields) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"" + field.name + "\"" + crlf;
        body += crlf;
        body += NativeToUtf8(field.value) + crlf;
    }
    for (const auto& file : files) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"" + file.name + "\"; filename=\"" + file.fileName + "\"" + crlf;
        body += "Content-Transfer-Encoding: binary" + crlf;
        body += crlf;
        body += file.content;
        body += crlf;
    }
    body += std::string("--") + kMultipartBoundary + "--" + crlf;
    return body;
}

std::size_t MultipartBodySize(const std::vector<FormField>& fields, const std::vector<FormFileSize>& files) {
    std::vector<FormFile> named;
    for (const auto& file : files) named.push_back(FormFile{file.name, file.fileName, {}});
    std::size_t size = BuildMultipartBody(fields, named).size();
    // Contents enter the body unchanged, so a file of 1000 bytes adds exactly 1000.
    for (const auto& file : files) size += file.size;
    return size;
}

}  // namespace vask
