// fuzz-make-seeds DIR: writes the encoder-made seed corpora under DIR
// (fuzz/seeds in the repository), one file per seed.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/SeedCorpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-make-seeds DIR\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  for (auto& [name, bytes] : doz::fuzz::SeedCorpus()) {
    std::filesystem::path file = root / name;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
