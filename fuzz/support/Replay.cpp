// The plain reproducer of a fuzz target, built with the ordinary compiler:
//   fuzz_<target>_replay FILE|FOLDER...      runs each input once (a folder:
//                                            every file in it)
//   fuzz_<target>_replay --write-seeds DIR   writes the seed corpus
//   fuzz_<target>_replay --self-test         makes the seeds and runs each
// A finding aborts (or is a sanitizer report in a sanitizer build), so a
// crash that libFuzzer saved replays under a debugger without libFuzzer.
#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Run(FuzzBytes const& bytes) { LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }

FuzzBytes ReadHostFile(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FolderSeeds : public FuzzSeeds {
public:
    explicit FolderSeeds(fs::path folder) : m_folder(std::move(folder)) { fs::create_directories(m_folder); }
    void Add(std::string const& name, FuzzBytes const& bytes) override
    {
        std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            std::exit(1);
        }
        ++m_nCount;
    }
    int m_nCount = 0;

private:
    fs::path m_folder;
};

class MemorySeeds : public FuzzSeeds {
public:
    void Add(std::string const& name, FuzzBytes const& bytes) override { m_seeds.emplace_back(name, bytes); }
    std::vector<std::pair<std::string, FuzzBytes>> m_seeds;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) {
        FolderSeeds seeds(argv[2]);
        FuzzWriteSeeds(seeds);
        std::printf("%d seeds written to %s\n", seeds.m_nCount, argv[2]);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--self-test") == 0) {
        MemorySeeds seeds;
        FuzzWriteSeeds(seeds);
        if (seeds.m_seeds.empty()) {
            std::fprintf(stderr, "the seed writer made no seeds\n");
            return 1;
        }
        for (auto const& [name, bytes] : seeds.m_seeds)
            Run(bytes);
        // The same inputs a second time: the readers leave nothing behind
        // that would change what a later input sees.
        for (auto const& [name, bytes] : seeds.m_seeds)
            Run(bytes);
        std::printf("%zu seeds ran twice\n", seeds.m_seeds.size());
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER... | --write-seeds DIR | --self-test\n", argv[0]);
        return 2;
    }
    int nRun = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path const path = argv[i];
        if (fs::is_directory(path)) {
            for (fs::directory_entry const& entry : fs::directory_iterator(path))
                if (entry.is_regular_file()) {
                    Run(ReadHostFile(entry.path()));
                    ++nRun;
                }
        } else {
            Run(ReadHostFile(path));
            ++nRun;
        }
    }
    std::printf("%d inputs ran\n", nRun);
    return 0;
}
