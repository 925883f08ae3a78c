// Building a whole package: the blocks are compressed on several threads and written in order.
#include "package/package_writer.h"
#include "package/update_package.h"
#include "tools/texts/number_text.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// One block, compressed and turned into its data lines.
struct TEncoded_Block {
    bool Ok = false;
    uint64_t Content_Size = 0;
    uint64_t Compressed_Size = 0;
    std::string Lines;
    std::u16string Error;
};

TEncoded_Block Encode_One(const TBlock_Contents& Contents, size_t Block, int Level) {
    TEncoded_Block Result;
    try {
        std::vector<uint8_t> Storage;
        std::span<const uint8_t> Content;
        if (!Contents.Load(Block, Storage, Content, Result.Error)) return Result;
        Result.Content_Size = Content.size();
        Result.Ok = Encode_Block(Content, Level, Result.Lines, Result.Compressed_Size, Result.Error);
    } catch (const std::bad_alloc&) {
        Result.Ok = false;
        Result.Error = u"not enough memory";
    } catch (const std::exception&) {
        Result.Ok = false;
        Result.Error = u"the file could not be compressed";
    }
    return Result;
}

// The blocks handed out to the workers and collected in order. A worker takes block k only while
// k is less than the blocks written plus the number of workers, so that no more blocks than
// workers are held at once (being compressed, or waiting for an earlier one to be written).
class TBlock_Pipeline {
  public:
    TBlock_Pipeline(const TBlock_Contents& Contents, int Level, int Workers)
        : Contents(Contents), Level(Level), Window(static_cast<size_t>(Workers)), Slots(Contents.Count()),
          Done(Contents.Count(), false) {
        try {
            for (int k = 0; k < Workers; ++k)
                Threads.emplace_back([this] { Work(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TBlock_Pipeline() { Stop(); }
    TBlock_Pipeline(const TBlock_Pipeline&) = delete;
    TBlock_Pipeline& operator=(const TBlock_Pipeline&) = delete;

    // Waits for block k (taken in order 0, 1, ...).
    TEncoded_Block Take(size_t Block) {
        std::unique_lock<std::mutex> Lock(Mutex);
        Changed.wait(Lock, [&] { return Done[Block]; });
        return std::move(Slots[Block]);
    }

    // Block k is written and its lines are gone: a worker may start the next one.
    void Written(size_t Block) {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Written_Count = Block + 1;
        }
        Changed.notify_all();
    }

  private:
    const TBlock_Contents& Contents;
    const int Level;
    const size_t Window;
    std::vector<TEncoded_Block> Slots;
    std::vector<bool> Done;
    std::vector<std::thread> Threads;
    std::mutex Mutex;
    std::condition_variable Changed;
    size_t Next = 0;
    size_t Written_Count = 0;
    bool Stopping = false;

    void Stop() {
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Stopping = true;
        }
        Changed.notify_all();
        for (std::thread& Thread : Threads)
            Thread.join();
    }

    void Work() {
        for (;;) {
            size_t Block;
            {
                std::unique_lock<std::mutex> Lock(Mutex);
                Changed.wait(
                    Lock, [&] { return Stopping || Next >= Slots.size() || Next < Written_Count + Window; });
                if (Stopping || Next >= Slots.size()) return;
                Block = Next++;
            }
            TEncoded_Block Result = Encode_One(Contents, Block, Level);
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                Slots[Block] = std::move(Result);
                Done[Block] = true;
            }
            Changed.notify_all();
        }
    }
};

} // namespace

int Build_Workers(const TBuild_Options& Options, size_t File_Count) {
    int Workers = Options.Workers;
    if (Workers <= 0) Workers = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(Workers), std::max<size_t>(File_Count, 1)));
}

bool Write_Package(const TPackage_Description& Description, const TBlock_Contents& Contents,
                   const TPackage_Sink& Sink, const TBuild_Options& Options, std::u16string& Refusal) {
    std::string Header;
    if (!Build_Header_Line(Description, Header, Refusal)) return false;
    const size_t File_Count = Contents.Count();
    if (File_Count != Description.Files.size()) {
        Refusal = u"each target needs exactly one file";
        return false;
    }
    // The reader holds the contents before a block, the block's compressed bytes and its content.
    uint64_t Content_Before = 0;
    for (size_t k = 0; k < File_Count; ++k)
        Content_Before += Contents.Size(k);
    if (Content_Before > static_cast<uint64_t>(Package_Buffer_Size)) {
        Refusal = u"the files hold " + Decimal_Text(static_cast<int64_t>(Content_Before)) +
                  u" bytes; a package holds at most 25000000 bytes of content";
        return false;
    }
    Header += "\r\n";
    if (!Sink(Header, Refusal)) return false;

    const int Workers = Build_Workers(Options, File_Count);
    // One worker: no thread at all, the blocks one after another on the caller's thread.
    std::unique_ptr<TBlock_Pipeline> Pipeline;
    // Where the system gives no threads, the same bytes come from the caller's thread alone.
    try {
        if (Workers > 1) Pipeline = std::make_unique<TBlock_Pipeline>(Contents, Options.Level, Workers);
    } catch (const std::system_error&) {
        Pipeline.reset();
    }
    Content_Before = 0;
    for (size_t k = 0; k < File_Count; ++k) {
        const int File = static_cast<int>(k + 1);
        TEncoded_Block Block = Pipeline ? Pipeline->Take(k) : Encode_One(Contents, k, Options.Level);
        if (!Block.Ok) {
            Refusal = u"file " + Decimal_Text(File) + u": " + Block.Error;
            return false;
        }
        const uint64_t Needed = Content_Before + Block.Content_Size + Block.Compressed_Size;
        if (Needed > static_cast<uint64_t>(Package_Buffer_Size)) {
            Refusal = u"file " + Decimal_Text(File) + u" does not fit: the reader needs " +
                      Decimal_Text(static_cast<int64_t>(Needed)) +
                      u" bytes of its 25000000 for the contents so far and this file's compressed bytes";
            return false;
        }
        if (k > 0 && !Sink("+\r\n", Refusal)) return false;
        if (!Sink(Block.Lines, Refusal)) return false;
        Block.Lines = std::string();
        if (Pipeline) Pipeline->Written(k);
        Content_Before += Block.Content_Size;
        if (Options.Progress) Options.Progress(File, static_cast<int>(File_Count));
    }
    return true;
}

bool Build_Package(const TPackage_Description& Description,
                   const std::vector<std::span<const uint8_t>>& Contents, std::string& Package,
                   std::u16string& Refusal, const TBuild_Options& Options) {
    Package.clear();
    const TMemory_Block_Contents Source(Contents);
    return Write_Package(
        Description, Source,
        [&Package](std::string_view Bytes, std::u16string&) {
            Package += Bytes;
            return true;
        },
        Options, Refusal);
}
