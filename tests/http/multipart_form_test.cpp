#include <gtest/gtest.h>

#include <string>

#include "http/multipart_form.h"

namespace vask {
namespace {

const std::string D = "-------------------------------7cf87224d2020a\r\n";

std::string Chunk(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

TEST(MultipartForm, BoundaryIs29HyphensAndTheFixedTail) {
    EXPECT_EQ(std::string(kMultipartBoundary), std::string(29, '-') + "7cf87224d2020a");
    EXPECT_EQ(std::string(kMultipartBoundary).size(), 43u);
}

TEST(MultipartForm, FirstChunkRequestOfTheWorkedExample) {
    const std::string chunk = Chunk(65536);
    const std::string body = BuildMultipartBody({{"cmd", "start"}, {"filename", "rec01.mp3"}},
                                                {{"file", "3F2A.TMP", chunk}});
    const std::string expected = D + "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nstart\r\n" + D +
                                 "Content-Disposition: form-data; name=\"filename\"\r\n\r\nrec01.mp3\r\n" + D +
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"3F2A.TMP\"\r\n"
                                 "Content-Transfer-Encoding: binary\r\n\r\n" +
                                 chunk + "\r\n-------------------------------7cf87224d2020a--\r\n";
    EXPECT_EQ(body.size(), 65946u);
    EXPECT_TRUE(body == expected);
}

TEST(MultipartForm, SaveRequestOfTheWorkedExample) {
    const std::string body =
        BuildMultipartBody({{"filename", "rec01.mp3"}, {"cmd", "save"}, {"userid", "reader7"}}, {});
    EXPECT_EQ(body, D + "Content-Disposition: form-data; name=\"filename\"\r\n\r\nrec01.mp3\r\n" + D +
                        "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nsave\r\n" + D +
                        "Content-Disposition: form-data; name=\"userid\"\r\n\r\nreader7\r\n"
                        "-------------------------------7cf87224d2020a--\r\n");
    EXPECT_EQ(body.size(), 362u);
}

TEST(MultipartForm, BodySizeWithoutTheBody) {
    EXPECT_EQ(MultipartBodySize({{"cmd", "start"}, {"filename", "rec01.mp3"}}, {{"file", "3F2A.TMP", 65536}}), 65946u);
    EXPECT_EQ(MultipartBodySize({{"filename", "rec01.mp3"}, {"cmd", "save"}, {"userid", "reader7"}}, {}), 362u);
    EXPECT_EQ(MultipartBodySize({{"filename", "a\xf1o.mp3"}}, {}),
              BuildMultipartBody({{"filename", "a\xf1o.mp3"}}, {}).size());
}

TEST(MultipartForm, SameNameReplacesInPlaceAndCaseMakesAnother) {
    std::vector<FormField> fields;
    PutFormField(fields, {"cmd", "start"});
    PutFormField(fields, {"filename", "a.mp3"});
    PutFormField(fields, {"cmd", "more"});
    PutFormField(fields, {"CMD", "save"});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "cmd");
    EXPECT_EQ(fields[0].value, "more");
    EXPECT_EQ(fields[1].name, "filename");
    EXPECT_EQ(fields[2].name, "CMD");

    std::vector<FormFile> files;
    PutFormFile(files, {"file", "1.TMP", "one"});
    PutFormFile(files, {"other", "2.TMP", "two"});
    PutFormFile(files, {"file", "3.TMP", "three"});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName, "3.TMP");
    EXPECT_EQ(files[0].content, "three");
}

TEST(MultipartForm, LastPathComponent) {
    EXPECT_EQ(LastPathComponent(".\\3F2A.TMP"), "3F2A.TMP");
    EXPECT_EQ(LastPathComponent("/tmp/x/3F2A.TMP"), "3F2A.TMP");
    EXPECT_EQ(LastPathComponent("3F2A.TMP"), "3F2A.TMP");
    EXPECT_EQ(LastPathComponent("dir/"), "");
}

TEST(MultipartForm, EmptyFormIsOnlyTheClosingLine) {
    EXPECT_EQ(BuildMultipartBody({}, {}), "-------------------------------7cf87224d2020a--\r\n");
}

}  // namespace
}  // namespace vask
