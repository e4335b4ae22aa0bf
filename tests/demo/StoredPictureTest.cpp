#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/StoredPicture.h"
#include "qximageview/platform/graphics/Bitmap.h"

#ifndef MAKE_PICTURE_PATH
#error "MAKE_PICTURE_PATH must be the path of the make_picture program, as a string"
#endif

extern char** environ;

namespace qx::demo {
namespace {

uint32_t Read16(std::span<const uint8_t> d, size_t at) {
  return uint32_t{d[at]} | (uint32_t{d[at + 1]} << 8);
}

uint32_t Read32(std::span<const uint8_t> d, size_t at) {
  return Read16(d, at) | (Read16(d, at + 2) << 16);
}

TEST(StoredPictureTest, HeadersDescribeA315By415TwentyFourBitPicture) {
  const std::span<const uint8_t> data = StoredPictureData();
  ASSERT_EQ(data.size(), 393478u);
  EXPECT_EQ(Read32(data, 0), 393474u);
  const std::span<const uint8_t> bmp = data.subspan(4);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  struct Field {
    const char* Name;
    size_t At;
    int Bytes;
    uint32_t Value;
  };
  const Field fields[] = {
      {"file size", 2, 4, 393474},
      {"reserved 1", 6, 2, 0},
      {"reserved 2", 8, 2, 0},
      {"pixel offset", 10, 4, 54},
      {"info header size", 14, 4, 40},
      {"width", 18, 4, 315},
      {"height", 22, 4, 415},
      {"planes", 26, 2, 1},
      {"bits per pixel", 28, 2, 24},
      {"compression", 30, 4, 0},
      {"image size", 34, 4, 393420},
      {"x pixels per metre", 38, 4, 5906},
      {"y pixels per metre", 42, 4, 5906},
      {"colours used", 46, 4, 0},
      {"colours important", 50, 4, 0},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.Bytes == 2 ? Read16(bmp, f.At) : Read32(bmp, f.At), f.Value) << f.Name;
  }
  // Each row is 315 pixels of 3 bytes, then 3 bytes of zero padding.
  for (size_t row = 0; row < 415; ++row) {
    const size_t end = 54 + (row + 1) * 948;
    ASSERT_EQ(bmp[end - 3] | bmp[end - 2] | bmp[end - 1], 0) << "padding of row " << row;
  }
}

TEST(StoredPictureTest, ReadsAsA315By415TwentyFourBitBitmap) {
  TBitmap bitmap;
  bitmap.ReadData(StoredPictureData());
  EXPECT_EQ(bitmap.Width(), 315);
  EXPECT_EQ(bitmap.Height(), 415);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

// Runs the generator on a fresh temporary file and returns what it wrote.
std::vector<uint8_t> Generate() {
  std::string path = ::testing::TempDir() + "make_picture_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot make a temporary file in " << ::testing::TempDir();
    return {};
  }
  close(fd);
  std::string program = MAKE_PICTURE_PATH;
  char* argv[] = {program.data(), path.data(), nullptr};
  pid_t pid = 0;
  std::vector<uint8_t> bytes;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    ADD_FAILURE() << "cannot run " << program;
  } else {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " failed";
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  unlink(path.c_str());
  return bytes;
}

TEST(StoredPictureTest, GeneratorMakesExactlyTheStoredBytes) {
  const std::vector<uint8_t> generated = Generate();
  const std::span<const uint8_t> stored = StoredPictureData();
  ASSERT_EQ(generated.size(), stored.size());
  size_t firstDifference = 0;
  while (firstDifference < stored.size() && generated[firstDifference] == stored[firstDifference]) {
    ++firstDifference;
  }
  EXPECT_EQ(firstDifference, stored.size()) << "first different byte";
}

}  // namespace
}  // namespace qx::demo
