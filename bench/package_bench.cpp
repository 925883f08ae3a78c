// Reading and building a package near the area's limit, made of the system's own programs and
// libraries, against zlib alone on the same data; and the peak memory of one full read and of one
// build. Prints each ratio at the end of the run.
#include "package/package_writer.h"
#include "package/unpack_block.h"
#include "package/update_package.h"
#include "txepack/source_files.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Content a little below the area, so that the last block's compressed bytes fit behind it.
constexpr uintmax_t Content_Goal = 24'000'000;

struct TBench_Package {
    TPackage_Description Description;
    std::vector<std::vector<uint8_t>> Contents;
    std::vector<std::vector<uint8_t>> Streams; // each file compressed by zlib alone
    std::string Bytes;                         // the package
    size_t Largest_Block = 0;
};

std::vector<uint8_t> Read_File(const fs::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// Executables and shared libraries: ELF files.
bool Is_Program(const fs::path& Path) {
    char Magic[4] = {};
    std::ifstream(Path, std::ios::binary).read(Magic, 4);
    return std::string_view(Magic, 4) == "\x7f"
                                         "ELF";
}

// The largest programs and libraries of the system that together fill the area: ten files at most.
std::vector<fs::path> Pick_System_Files() {
    std::vector<std::pair<uintmax_t, fs::path>> Candidates;
    for (const char* Directory : {"/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/lib"}) {
        std::error_code Code;
        for (const auto& Entry : fs::directory_iterator(Directory, Code)) {
            if (!Entry.is_regular_file(Code) || Entry.is_symlink(Code)) continue;
            const uintmax_t Size = Entry.file_size(Code);
            if (!Code && Size >= 1'500'000 && Size <= 3'500'000 && Is_Program(Entry.path()))
                Candidates.emplace_back(Size, Entry.path());
        }
    }
    std::sort(Candidates.begin(), Candidates.end(), [](const auto& A, const auto& B) {
        return A.first != B.first ? A.first > B.first : A.second < B.second;
    });
    std::vector<fs::path> Picked;
    uintmax_t Total = 0;
    for (const auto& [Size, Path] : Candidates) {
        if (Picked.size() == static_cast<size_t>(Max_Package_Files)) break;
        // The last places go to files that fill the rest as well as they can.
        if (Total + Size > Content_Goal) continue;
        Picked.push_back(Path);
        Total += Size;
    }
    return Picked;
}

TBench_Package& Bench_Package() {
    static TBench_Package Package = [] {
        TBench_Package P;
        P.Description.Title = u"Benchmark";
        for (const fs::path& Path : Pick_System_Files()) {
            P.Contents.push_back(Read_File(Path));
            P.Description.Files.push_back({u"C:\\RQ\\" + Path.filename().u16string(), u""});
        }
        for (const auto& Content : P.Contents) {
            std::u16string Error;
            P.Streams.emplace_back();
            if (!Compress_Block(Content, P.Streams.back(), Error)) {
                std::cerr << "zlib failed\n";
                std::exit(1);
            }
        }
        std::u16string Refusal;
        // Should the last files' compressed bytes not fit behind the content, fewer files are taken.
        while (!Build_Package(P.Description, {P.Contents.begin(), P.Contents.end()}, P.Bytes, Refusal) &&
               P.Contents.size() > 1) {
            P.Contents.pop_back();
            P.Streams.pop_back();
            P.Description.Files.pop_back();
        }
        if (P.Bytes.empty()) {
            std::cerr << "cannot build the benchmark package: " << std::string(Refusal.begin(), Refusal.end())
                      << "\n";
            std::exit(1);
        }
        for (const auto& Content : P.Contents)
            P.Largest_Block = std::max(P.Largest_Block, Content.size());
        return P;
    }();
    return Package;
}

TPackage_Buffer& Area() {
    static TPackage_Buffer Buffer;
    return Buffer;
}

void Read_Package(benchmark::State& State) {
    const TBench_Package& P = Bench_Package();
    for (auto _ : State) {
        TUpdate_Package Package;
        TMemory_Byte_Source Source({reinterpret_cast<const uint8_t*>(P.Bytes.data()), P.Bytes.size()});
        std::u16string Failure;
        if (!Read_Package_Source(Source, Package, Area(), {}, Failure))
            State.SkipWithError("the package did not read");
        benchmark::DoNotOptimize(Package.Block_Length);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * P.Bytes.size()));
}

// zlib alone: the same streams from memory into the same area, one after another.
void Plain_Inflate(benchmark::State& State) {
    const TBench_Package& P = Bench_Package();
    for (auto _ : State) {
        uint8_t* Output = Area().Data();
        for (const auto& Stream : P.Streams) {
            uLongf Length = Package_Buffer_Size - static_cast<uLongf>(Output - Area().Data());
            if (uncompress(Output, &Length, Stream.data(), static_cast<uLong>(Stream.size())) != Z_OK)
                State.SkipWithError("inflate failed");
            Output += Length;
        }
        benchmark::DoNotOptimize(Output);
    }
}

// Building with the given number of workers (0: one per core).
void Build_Package_Bench(benchmark::State& State, int Workers) {
    const TBench_Package& P = Bench_Package();
    TBuild_Options Options;
    Options.Workers = Workers;
    for (auto _ : State) {
        std::string Bytes;
        std::u16string Refusal;
        if (!Build_Package(P.Description, {P.Contents.begin(), P.Contents.end()}, Bytes, Refusal, Options) ||
            Bytes != P.Bytes)
            State.SkipWithError("the build failed or gave other bytes");
        benchmark::DoNotOptimize(Bytes.data());
    }
}

// zlib alone: the same files at the same level, one after another.
void Plain_Compress(benchmark::State& State) {
    const TBench_Package& P = Bench_Package();
    std::vector<uint8_t> Stream;
    for (auto _ : State) {
        for (const auto& Content : P.Contents) {
            uLongf Length = compressBound(static_cast<uLong>(Content.size()));
            Stream.resize(Length);
            if (compress2(Stream.data(), &Length, Content.data(), static_cast<uLong>(Content.size()),
                          Z_BEST_COMPRESSION) != Z_OK)
                State.SkipWithError("compress2 failed");
            benchmark::DoNotOptimize(Stream.data());
        }
    }
}

// Repetitions run interleaved with the other benchmarks, so that a burst of other work on the
// machine falls on both sides of a ratio.
BENCHMARK(Read_Package)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(8);
BENCHMARK(Plain_Inflate)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(8);
// The builds and zlib alone on wall-clock time: the parallel build's work is on other threads.
BENCHMARK_CAPTURE(Build_Package_Bench, Parallel, 0)
    ->Name("Build_Package")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(4)
    ->UseRealTime();
BENCHMARK_CAPTURE(Build_Package_Bench, One_Thread, 1)
    ->Name("Build_Package_One_Thread")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(4)
    ->UseRealTime();
BENCHMARK(Plain_Compress)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4)->UseRealTime();

// Keeps the CPU and the wall-clock time per iteration of each repetition; the ratios take each
// benchmark's median. CPU time where one thread does the work, because the machine may be shared:
// it is what other processes disturb least; wall-clock time where several threads do it.
class TRatio_Reporter : public benchmark::ConsoleReporter {
  public:
    TRatio_Reporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, std::vector<double>> Times;
    std::map<std::string, std::vector<double>> Real_Times;

    void ReportRuns(const std::vector<Run>& Runs) override {
        std::vector<Run> Shown;
        for (const Run& Each : Runs) {
            if (Each.run_type == Run::RT_Aggregate) {
                if (Each.aggregate_name == "median") Shown.push_back(Each);
                continue;
            }
            Times[Each.run_name.function_name].push_back(Each.GetAdjustedCPUTime());
            Real_Times[Each.run_name.function_name].push_back(Each.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(Shown);
    }

    // Zero when the benchmark did not run.
    double Median(const std::string& Name, bool Real = false) {
        std::vector<double>& Values = Real ? Real_Times[Name] : Times[Name];
        if (Values.empty()) return 0;
        std::sort(Values.begin(), Values.end());
        const size_t Middle = Values.size() / 2;
        return Values.size() % 2 == 1 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2;
    }
};

long Status_Kib(const char* Field) {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Field, 0) == 0) return std::stol(Line.substr(std::string(Field).size()));
    return -1;
}

// Run in a fresh process: one full read of the package file as the installer does it.
int Measure_Peak(const char* Package_File) {
    TPackage_Buffer Buffer;
    TUpdate_Package Package;
    const long Before = Status_Kib("VmRSS:");
    std::u16string Path, Failure;
    for (const char* P = Package_File; *P != '\0'; ++P)
        Path.push_back(static_cast<uint8_t>(*P));
    auto Source = Open_Package_File(Path);
    if (!Source || !Read_Package_Source(*Source, Package, Buffer, {}, Failure)) return 1;
    const long Peak = Status_Kib("VmHWM:");
    std::printf("%ld %ld\n", Before, Peak);
    return 0;
}

// Run in a fresh process: one build from the files in Directory (0.bin, 1.bin, ...), read as
// txepack reads them, the package's bytes thrown away.
int Measure_Build_Peak(const char* Directory, int File_Count) {
    const long Before = Status_Kib("VmRSS:");
    TPackage_Description Description;
    Description.Title = u"Benchmark";
    std::vector<fs::path> Paths;
    for (int k = 0; k < File_Count; ++k) {
        Paths.push_back(fs::path(Directory) / (std::to_string(k) + ".bin"));
        Description.Files.push_back({u"C:\\RQ\\" + Paths.back().filename().u16string(), u""});
    }
    TSource_Files Sources(Paths);
    std::string Error;
    std::u16string Refusal;
    uint64_t Written = 0;
    if (!Sources.Measure(Error) || !Write_Package(
                                       Description, Sources,
                                       [&Written](std::string_view Bytes, std::u16string&) {
                                           Written += Bytes.size();
                                           return true;
                                       },
                                       {}, Refusal))
        return 1;
    const long Peak = Status_Kib("VmHWM:");
    std::printf("%ld %ld\n", Before, Peak);
    return 0;
}

// Runs this program again with the arguments given; the two numbers it prints.
bool Run_Child(const std::string& Arguments, long& Before, long& Peak) {
    std::string Command = "'";
    Command.append(fs::read_symlink("/proc/self/exe").string()).append("' ").append(Arguments);
    Before = Peak = 0;
    std::FILE* Child = popen(Command.c_str(), "r");
    if (Child == nullptr) return false;
    const bool Read = std::fscanf(Child, "%ld %ld", &Before, &Peak) == 2;
    return pclose(Child) == 0 && Read;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-memory") return Measure_Peak(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--peak-build")
        return Measure_Build_Peak(argv[2], std::atoi(argv[3]));

    std::vector<char*> Arguments(argv, argv + argc);
    char Interleave[] = "--benchmark_enable_random_interleaving=true";
    Arguments.insert(Arguments.begin() + 1, Interleave);
    int Argument_Count = static_cast<int>(Arguments.size());
    benchmark::Initialize(&Argument_Count, Arguments.data());
    const TBench_Package& P = Bench_Package();
    uintmax_t Content = 0, Compressed = 0;
    for (size_t k = 0; k < P.Contents.size(); ++k) {
        Content += P.Contents[k].size();
        Compressed += P.Streams[k].size();
    }
    std::printf("package: %zu system files, %ju bytes of content (largest %zu), %ju compressed, %zu bytes of "
                "package\n",
                P.Contents.size(), Content, P.Largest_Block, Compressed, P.Bytes.size());

    TRatio_Reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);

    auto Ratio = [&](const char* Name, const char* Ours, const char* Theirs, double Goal, bool Real) {
        const double Our_Time = Reporter.Median(Ours, Real), Their_Time = Reporter.Median(Theirs, Real);
        if (Our_Time <= 0 || Their_Time <= 0) {
            std::printf("%-48s not measured in this run\n", Name);
            return;
        }
        const double Value = Our_Time / Their_Time;
        std::printf("%-48s %.3f (median %s times %.1f / %.1f ms; goal at most %.2f) %s\n", Name, Value,
                    Real ? "wall-clock" : "CPU", Our_Time, Their_Time, Goal, Value <= Goal ? "ok" : "MISSED");
    };
    Ratio("reading / zlib inflate alone:", "Read_Package", "Plain_Inflate", 1.25, false);
    Ratio("building on one thread / zlib level 9 alone:", "Build_Package_One_Thread", "Plain_Compress", 1.25,
          true);
    const int Workers = Build_Workers({}, P.Contents.size());
    char Parallel_Name[80];
    std::snprintf(Parallel_Name, sizeof Parallel_Name, "building, %d workers / zlib level 9 alone:", Workers);
    Ratio(Parallel_Name, "Build_Package", "Plain_Compress", 0.65, true);

    // The peak of a full read, in a process of its own that starts without the package in memory.
    const fs::path File = fs::temp_directory_path() / "parvel_bench_package.txe";
    std::ofstream(File, std::ios::binary).write(P.Bytes.data(), static_cast<std::streamsize>(P.Bytes.size()));
    long Before = 0, Peak = 0;
    if (!Run_Child("--peak-memory '" + File.string() + "'", Before, Peak)) Peak = 0;
    fs::remove(File);
    const double Limit_Kib =
        (Package_Buffer_Size + static_cast<double>(P.Largest_Block) + 2 * 1024 * 1024) / 1024;
    std::printf("peak memory of a full read: %ld KiB over the process's %ld KiB at the start "
                "(limit area + largest block + 2 MiB = %.0f KiB) %s\n",
                Peak - Before, Before, Limit_Kib, Peak > 0 && Peak - Before <= Limit_Kib ? "ok" : "MISSED");

    // The peak of a build from the files, in a process of its own: only the blocks being
    // compressed at once may be in memory, with their compressed output.
    const fs::path Directory = fs::temp_directory_path() / "parvel_bench_build";
    fs::create_directories(Directory);
    for (size_t k = 0; k < P.Contents.size(); ++k)
        std::ofstream(Directory / (std::to_string(k) + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(P.Contents[k].data()),
                   static_cast<std::streamsize>(P.Contents[k].size()));
    if (!Run_Child("--peak-build '" + Directory.string() + "' " + std::to_string(P.Contents.size()), Before,
                   Peak))
        Peak = 0;
    fs::remove_all(Directory);
    // The most that any blocks taken in turn by the workers hold: contents and compressed streams.
    double At_Once = 0;
    for (size_t First = 0; First < P.Contents.size(); ++First) {
        double Sum = 0;
        for (size_t k = First; k < std::min(P.Contents.size(), First + Workers); ++k)
            Sum += static_cast<double>(P.Contents[k].size() + P.Streams[k].size());
        At_Once = std::max(At_Once, Sum);
    }
    const double Build_Limit_Kib = (At_Once + 2 * 1024 * 1024) / 1024;
    std::printf("peak memory of a build: %ld KiB over the process's %ld KiB at the start "
                "(limit %d blocks at once with their compressed bytes + 2 MiB = %.0f KiB) %s\n",
                Peak - Before, Before, Workers, Build_Limit_Kib,
                Peak > 0 && Peak - Before <= Build_Limit_Kib ? "ok" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
