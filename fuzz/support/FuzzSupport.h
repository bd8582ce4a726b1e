#pragma once
// What every fuzz target shares (fuzz/README.md describes the layout):
//   FuzzDisc     the temporary disc: a fresh host folder that is the disc
//                root while the process runs; inputs become disc files there.
//   FuzzCheck    a finding that is not a sanitizer's: it reports and aborts,
//                so libFuzzer keeps the input.
//   FuzzPoolCheck  what a reader leaves in its pool: the pool's used size
//                must come back to where it was (pools are arenas, so the
//                leak sanitizer cannot see inside them), and the allocator's
//                boundary tags must hold.
//   FuzzParts    one input holding several files: the parts are separated by
//                FuzzParts::s_separator (a dictionary word of every target).
//   FuzzSeeds    where a seed writer puts the inputs it makes with the
//                system's own writers.
// Each target folder defines LLVMFuzzerTestOneInput (Target.cpp) and
// FuzzWriteSeeds (Seeds.cpp); fuzz/support/Replay.cpp is the plain main that
// runs inputs without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class cBase;
class cFile;
class cMemPool;
class cObject;

using FuzzBytes = std::vector<uint8_t>;

class FuzzDisc {
public:
    // The host folder of the disc, made and set as the disc root on first
    // use (below $ENGINE_FUZZ_TMP, else /dev/shm, else the temp folder) and
    // removed at exit. Folders left by processes that died are removed too.
    static std::string const& Folder();
    // Stores bytes as the disc file at a disc path ("Textures/a.txr"),
    // creating its folders.
    static void Put(std::string const& discPath, uint8_t const* pData, size_t nSize);
    static void Put(std::string const& discPath, std::string_view bytes)
    {
        Put(discPath, reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size());
    }
    // The bytes of a disc file; empty when there is none.
    static FuzzBytes Get(std::string const& discPath);
    // Writes a data file at a disc path through cFile::Create, write and a
    // close with its trailer, as the system's writers make it (a file that
    // cannot be created is a finding).
    static void Write(std::string const& discPath, std::function<void(cFile&)> const& write);
    // Opens the data file at a disc path and reads object from it with pPool
    // as the reading pool; false when the file does not open or the read
    // fails.
    static bool Read(char const* pDiscPath, cBase& object, cMemPool* pPool);
    // The bytes object writes as a data file (written on the disc through
    // Write, then removed).
    static FuzzBytes Written(cBase const& object);
    // Writes object as a data file and reads it into back with pPool as the
    // reading pool, as Read does, then removes the file; false when the read
    // fails.
    static bool ReadBack(cBase const& object, cBase& back, cMemPool* pPool);
    // Removes one disc file, when there is one.
    static void Remove(std::string const& discPath);
    // Removes everything below the disc root; the root stays.
    static void Clear();
};

// Turns writing to the temporary disc on for as long as it lives (seed
// writers); readers run with writing off, so nothing they do can write.
class FuzzDiscWriting {
public:
    FuzzDiscWriting();
    ~FuzzDiscWriting();
    FuzzDiscWriting(FuzzDiscWriting const&) = delete;
    FuzzDiscWriting& operator=(FuzzDiscWriting const&) = delete;
};

// Reports pWhat and aborts unless bHolds.
void FuzzCheck(bool bHolds, char const* pWhat);

// Checks that the bytes an object wrote (FuzzDisc::Written) read back into
// back, with pPool as the reading pool, and that back then writes them again.
void FuzzCheckReadsBack(FuzzBytes const& written, cBase& back, cMemPool* pPool);
// Reads written into back (what does not read back is a finding) and
// returns what back writes. A file that holds objects inline (as the
// authoring tools write them, with a written-object list) is written by its
// reader as references to them, which read back as placeholders; from that
// generation on what is read must write the same bytes.
FuzzBytes FuzzRewritten(FuzzBytes const& written, cBase& back, cMemPool* pPool);
// The same check on a new object of original's class, made in pPool by the
// class's creation function and deleted after.
void FuzzCheckReadsBackAsNew(cBase const& original, cMemPool* pPool);

// An input of one leading byte (what a target's first byte picks), then
// the bytes of a file.
FuzzBytes FuzzPrefixed(uint8_t nFirst, FuzzBytes const& file);

class FuzzPoolCheck {
public:
    explicit FuzzPoolCheck(cMemPool& pool);
    // Checks the pool (see above).
    ~FuzzPoolCheck();
    FuzzPoolCheck(FuzzPoolCheck const&) = delete;
    FuzzPoolCheck& operator=(FuzzPoolCheck const&) = delete;

private:
    cMemPool& m_pool;
    unsigned int m_nUsed;
};

class FuzzParts {
public:
    // Eight bytes that the system's files do not hold.
    static constexpr std::string_view s_separator{"#~PART~#"};

    // Splits the input at the separators: at most nMaxParts parts, the last
    // taking the rest.
    FuzzParts(uint8_t const* pData, size_t nSize, int nMaxParts);
    int Count() const { return static_cast<int>(m_parts.size()); }
    // Part i, empty when the input has fewer.
    std::string_view Part(int i) const { return i < Count() ? m_parts[static_cast<size_t>(i)] : std::string_view{}; }

    // The input made of these files.
    static FuzzBytes Join(std::vector<FuzzBytes> const& parts);

private:
    std::vector<std::string_view> m_parts;
};

class FuzzSeeds {
public:
    virtual ~FuzzSeeds() = default;
    // One seed input.
    virtual void Add(std::string const& name, FuzzBytes const& bytes) = 0;

    // A data file written on the temporary disc through cFile::Create and
    // closed (with its trailer), as the system's writers make it; its bytes.
    static FuzzBytes WriteFile(std::function<void(cFile&)> const& write);
    // The bytes of the object's own file after it saved itself
    // (cObject::Save, a failure a finding), with writing on; the disc is
    // cleared after.
    static FuzzBytes Saved(cObject& object);
};

// Seeds passed on to another sink with a prefix before their names, for a
// seed writer that adds a shared set of seeds more than once.
class FuzzNamedSeeds : public FuzzSeeds {
public:
    FuzzNamedSeeds(FuzzSeeds& seeds, std::string prefix) : m_seeds(seeds), m_prefix(std::move(prefix)) {}
    void Add(std::string const& name, FuzzBytes const& bytes) override { m_seeds.Add(m_prefix + name, bytes); }

private:
    FuzzSeeds& m_seeds;
    std::string m_prefix;
};

// The target's seed writer (fuzz/<target>/Seeds.cpp).
void FuzzWriteSeeds(FuzzSeeds& seeds);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize);
