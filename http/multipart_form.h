#pragma once
// The form of a multipart POST and its body, byte for byte as the server's
// upload script parses it.
#include <cstddef>
#include <string>
#include <vector>

namespace vask {

// 29 hyphens and 7cf87224d2020a; the same for every request.
extern const char* const kMultipartBoundary;

struct FormField {
    std::string name;
    std::string value;  // the program's 8-bit text; sent as UTF-8
};

struct FormFile {
    std::string name;
    std::string fileName;  // the last component of the path given
    std::string content;   // the file's bytes as read when added
};

// Adds the entry, or replaces in place the entry of exactly that name.
void PutFormField(std::vector<FormField>& fields, FormField field);
void PutFormFile(std::vector<FormFile>& files, FormFile file);

// The last component of a path, after its last '/' or '\'.
std::string LastPathComponent(const std::string& path);

// Every field, then every file, then the closing delimiter; nothing before
// the first delimiter, nothing after the closing line's CR LF.
std::string BuildMultipartBody(const std::vector<FormField>& fields, const std::vector<FormFile>& files);

// A form file known by its size only.
struct FormFileSize {
    std::string name;
    std::string fileName;
    std::size_t size;
};

// The length of the body that BuildMultipartBody makes of the fields and of
// files of those sizes, without making it.
std::size_t MultipartBodySize(const std::vector<FormField>& fields, const std::vector<FormFileSize>& files);

}  // namespace vask
