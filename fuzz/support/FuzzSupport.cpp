/*
 * Gives the fuzz targets a disc folder of their own process, round trips of objects through data
 * files, pool accounting and the splitting of inputs. Put, Get and Remove work on host files
 * directly, while Write and Read go through cFile, and Write turns disc writing on for its
 * duration. The round trips share one scratch file, so a second one must not start before the
 * first has finished with it. Failed checks end in FuzzCheck, which aborts the process.
 */
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzTypedMember.h"

#include "core/cBase.h"
#include "core/cDynamicMemAllocator.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cStr.h"
#include "sdk/dvd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process id follows directly; RemoveStaleFolders relies on this form to find the owner of a
// folder.
constexpr char const* kPrefix = "engine-fuzz-";
constexpr char const* kSeedFile = "FuzzSeed/seed.bin";
// Where an object is written to be compared or read back.
constexpr char const* kWrittenFile = "FuzzWritten/written.bin";

fs::path TempRoot()
{
    // A variable that is set but empty counts as unset.
    if (char const* pRoot = std::getenv("ENGINE_FUZZ_TMP"); pRoot && *pRoot)
        return pRoot;
    std::error_code ec;
    // The folder can exist without being writable for this user, hence the second test.
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

// Folders of earlier processes that ended without their exit handlers (a
// crash, a timeout): their process id no longer runs.
void RemoveStaleFolders(fs::path const& root)
{
    std::error_code ec;
    for (fs::directory_entry const& entry : fs::directory_iterator(root, ec)) {
        std::string const name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        char* pEnd = nullptr;
        long const nPid = std::strtol(name.c_str() + std::char_traits<char>::length(kPrefix), &pEnd, 10);
        // "engine-fuzz-123" gives 123. "engine-fuzz-12x" stops at the x and is skipped, and a bare
        // prefix gives 0. Ids of 0 or below must not reach kill, which takes them as process
        // groups.
        if (nPid <= 0 || *pEnd != '\0' || nPid == getpid())
            continue;
        // Signal 0 sends nothing and just asks whether the process exists. Failure with another
        // error, such as EPERM for another user's process, means it still runs, so its folder
        // stays.
        if (kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

struct DiscFolder {
    fs::path m_path;

    DiscFolder()
    {
        fs::path const root = TempRoot();
        std::error_code ec;
        fs::create_directories(root, ec);
        RemoveStaleFolders(root);
        m_path = root / (std::string(kPrefix) + std::to_string(getpid()));
        // RemoveStaleFolders skips this process's own id, so a folder left by an earlier process
        // with the same id is emptied here.
        fs::remove_all(m_path, ec);
        fs::create_directories(m_path, ec);
        // A successful call clears ec, so it reports on create_directories alone, not on the
        // clean-up before it.
        FuzzCheck(!ec && DVDHostSetRoot(m_path.c_str()), "the temporary disc folder cannot be made");
    }
    ~DiscFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
};

DiscFolder& Disc()
{
    static DiscFolder s_disc;
    return s_disc;
}

} // namespace

std::string const& FuzzDisc::Folder()
{
    static std::string const s_folder = Disc().m_path.string();
    return s_folder;
}

namespace {

// A disc path names a file below the disc root, with or without its leading
// slash; nothing else may be written.
fs::path HostPath(std::string const& discPath)
{
    fs::path const relative = fs::path(discPath).relative_path();
    // Refuses a path such as "a/../b" too, although it would stay inside the disc.
    for (fs::path const& part : relative)
        FuzzCheck(part != "..", "a disc path leaves the disc");
    return Disc().m_path / relative;
}

} // namespace

void FuzzDisc::Put(std::string const& discPath, uint8_t const* pData, size_t nSize)
{
    fs::path const p = HostPath(discPath);
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(pData), static_cast<std::streamsize>(nSize));
    FuzzCheck(out.good(), "a disc file cannot be written");
}

FuzzBytes FuzzDisc::Get(std::string const& discPath)
{
    // A stream that did not open yields no characters, so a missing file and an empty one look the
    // same to the caller.
    std::ifstream in(HostPath(discPath), std::ios::binary);
    return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FuzzDisc::Remove(std::string const& discPath)
{
    std::error_code ec;
    fs::remove(HostPath(discPath), ec);
}

void FuzzDisc::Clear()
{
    std::error_code ec;
    for (fs::directory_entry const& entry : fs::directory_iterator(Disc().m_path, ec))
        fs::remove_all(entry.path(), ec);
}

FuzzDiscWriting::FuzzDiscWriting() { FuzzCheck(DVDHostSetWritableRoot(FuzzDisc::Folder().c_str()), "disc writing"); }

// Scopes do not nest: the end of an inner one, such as the one in FuzzDisc::Write, turns writing
// off for the outer one as well.
FuzzDiscWriting::~FuzzDiscWriting() { DVDHostSetWritableRoot(nullptr); }

void FuzzCheck(bool bHolds, char const* pWhat)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "==FUZZ== finding: %s\n", pWhat);
    std::fflush(stderr);
    std::abort();
}

// The used size is taken here, so the check must be made before the objects it watches, and they
// must be gone before it is destroyed.
FuzzPoolCheck::FuzzPoolCheck(cMemPool& pool) : m_pool(pool), m_nUsed(pool.GetAllocator()->GetUsedSize()) {}

FuzzPoolCheck::~FuzzPoolCheck()
{
    cMemAllocator const* pAllocator = m_pool.GetAllocator();
#if ENGINE_DEBUG
    // Pools with another kind of allocator get the size comparison alone.
    if (auto const* pDynamic = dynamic_cast<cDynamicMemAllocator const*>(pAllocator)) {
        cDynamicMemAllocator::Census const census = pDynamic->Validate();
        if (census.m_pError)
            std::fprintf(stderr, "==FUZZ== pool \"%s\": %s\n", m_pool.GetName(), census.m_pError);
        FuzzCheck(census.m_pError == nullptr, "the pool's boundary tags are damaged");
    }
#endif
    unsigned int const nUsed = pAllocator->GetUsedSize();
    // Fewer bytes than before is a finding too, since it means something older was freed.
    if (nUsed != m_nUsed)
        std::fprintf(stderr, "==FUZZ== pool \"%s\": %u bytes used before the input, %u after\n", m_pool.GetName(),
                     m_nUsed, nUsed);
    FuzzCheck(nUsed == m_nUsed, "memory left in the pool (a leak)");
}

// The parts are views into pData, which must outlive them. With nMaxParts 2, an input of a, b and
// c between separators gives "a" and then b, separator and c as one part. An empty input still
// gives one empty part.
FuzzParts::FuzzParts(uint8_t const* pData, size_t nSize, int nMaxParts)
{
    std::string_view rest(reinterpret_cast<char const*>(pData), nSize);
    while (Count() + 1 < nMaxParts) {
        size_t const nAt = rest.find(s_separator);
        if (nAt == std::string_view::npos)
            break;
        m_parts.push_back(rest.substr(0, nAt));
        rest.remove_prefix(nAt + s_separator.size());
    }
    m_parts.push_back(rest);
}

FuzzBytes FuzzPrefixed(uint8_t nFirst, FuzzBytes const& file)
{
    FuzzBytes bytes;
    bytes.reserve(file.size() + 1);
    bytes.push_back(nFirst);
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

// The constructor undoes this if no file contains the separator and nMaxParts is at least the
// number of files.
FuzzBytes FuzzParts::Join(std::vector<FuzzBytes> const& parts)
{
    FuzzBytes bytes;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            bytes.insert(bytes.end(), s_separator.begin(), s_separator.end());
        bytes.insert(bytes.end(), parts[i].begin(), parts[i].end());
    }
    return bytes;
}

void FuzzDisc::Write(std::string const& discPath, std::function<void(cFile&)> const& write)
{
    // Declared before the file so that writing is still on when the file is closed and destroyed.
    FuzzDiscWriting writing;
    cFile file;
    FuzzCheck(file.Create(discPath.c_str()), "a file cannot be created on the temporary disc");
    write(file);
    file.Close(true);
}

// Does not set up the disc folder itself; the Put or Write that stored the file has done that.
bool FuzzDisc::Read(char const* pDiscPath, cBase& object, cMemPool* pPool)
{
    cFile file;
    bool bRead = false;
    if (file.Open(pDiscPath))
        bRead = object.Read(file, pPool);
    file.Close(false);
    return bRead;
}

FuzzBytes FuzzDisc::Written(cBase const& object)
{
    Write(kWrittenFile, [&](cFile& file) { object.Write(file); });
    FuzzBytes bytes = Get(kWrittenFile);
    Remove(kWrittenFile);
    return bytes;
}

bool FuzzDisc::ReadBack(cBase const& object, cBase& back, cMemPool* pPool)
{
    Write(kWrittenFile, [&](cFile& file) { object.Write(file); });
    bool const bRead = Read(kWrittenFile, back, pPool);
    Remove(kWrittenFile);
    return bRead;
}

void FuzzCheckReadsBack(FuzzBytes const& written, cBase& back, cMemPool* pPool)
{
    FuzzCheck(FuzzRewritten(written, back, pPool) == written, "what read back writes other bytes");
}

FuzzBytes FuzzRewritten(FuzzBytes const& written, cBase& back, cMemPool* pPool)
{
    FuzzDisc::Put(kWrittenFile, written.data(), written.size());
    bool const bRead = FuzzDisc::Read(kWrittenFile, back, pPool);
    // Removed before the check and before Written, which uses the same path again.
    FuzzDisc::Remove(kWrittenFile);
    FuzzCheck(bRead, "what read does not read back");
    return FuzzDisc::Written(back);
}

// The class must have a creation function, as it is called without a test. Deleting the new object
// lets a surrounding FuzzPoolCheck come out even.
void FuzzCheckReadsBackAsNew(cBase const& original, cMemPool* pPool)
{
    cBase* pBack = original.GetType()->GetNewFunc()(pPool, nullptr);
    FuzzCheck(pBack != nullptr, "the class cannot be made");
    FuzzCheckReadsBack(FuzzDisc::Written(original), *pBack, pPool);
    delete pBack;
}

// An object whose reading failed is still walked and copied, but only one that was read completely
// has to read back.
void FuzzCheckCopyAndReadBack(cBase& object, bool bRead, cMemPool& pool, unsigned int nWalkMark)
{
    // The callback does nothing: the walk over the references is itself what is exercised.
    object.VisitReferences(
        nWalkMark, nullptr, [](cBase*, cBase*, void*) {}, nullptr, 0);
    cBase* pCopy = object.Copy(&pool, nullptr);
    FuzzCheck(pCopy != nullptr && pCopy->GetType() == object.GetType(), "a copy is of another class");
    // Both calls use the scratch file, one after the other, and compare the bytes they return.
    FuzzCheck(FuzzDisc::Written(*pCopy) == FuzzDisc::Written(object), "a copy writes other bytes");
    delete pCopy;
    if (bRead)
        FuzzCheckReadsBackAsNew(object, &pool);
}

FuzzBytes FuzzSeeds::WriteFile(std::function<void(cFile&)> const& write)
{
    FuzzDisc::Write(kSeedFile, write);
    return FuzzDisc::Get(kSeedFile);
}

FuzzBytes FuzzSeeds::Saved(cObject& object)
{
    FuzzDiscWriting writing;
    FuzzCheck(object.Save(), "a seed object cannot save itself");
    cStr path;
    object.GetFilename(&path);
    FuzzBytes bytes = FuzzDisc::Get(path.Get());
    // Empties the whole disc, including files stored before this call, so a seed writer must put
    // back whatever it still needs.
    FuzzDisc::Clear();
    return bytes;
}
