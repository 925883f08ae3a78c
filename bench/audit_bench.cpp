// The inspector's check of the audit trail (what /AUDIT runs) against the trail's length: a trail
// of 10,000 sealed blocks, one of 100,000 and one of 200,000, each read as a stream in 1 MiB pieces
// as /AUDIT reads its files, checked in interleaved rounds; prints the medians' ratios (linear:
// 10 and 2) and what the check keeps of each block.
#include "setup/audit/audit_check.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A trail of Count sealed blocks, each a run's record of the benchmark package's 8 files.
std::string Sealed_Trail(const TAudit_Key& Key, uint64_t Count, TAudit_Tail& Tail) {
    std::string trail;
    std::string files;
    for (int i = 0; i < 8; ++i)
        files += "File written: C:\\RQ5\\FILE" + std::to_string(i) + ".DLL  -  SHA-256 " + std::string(64, 'a') + "\r\n";
    for (uint64_t n = 1; n <= Count; ++n) {
        const std::string block = "==== Parvel Setup 2.1, 2026-12-18 10:00:00 ====\r\nMode: silent\r\n" +
                                  std::string(n % 2 == 1 ? Audit_Begun_Line : "") +
                                  "Command line: ParvelSetup.exe /SILENT C:\\RQ5.TXE\r\n" + files +
                                  (n % 2 == 0 ? std::string(Audit_Begun_In_Label) + std::to_string(n - 1) + "\r\n" : "") +
                                  "Result: installed\r\nExit code: 0\r\n";
        uint32_t status = 0;
        trail += Sealed_Append(Key, Hmac_Sha256, Tail, block, status);
    }
    return trail;
}

double Cpu_Seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One check as /AUDIT makes it: the file read as a stream, then blocks again where the chain asks.
double Check_Seconds(const std::string& Trail, const TAudit_Key& Key, const TAudit_Tail& Tail, uint64_t& Sealed) {
    const double start = Cpu_Seconds();
    TAudit_Scan scan(Key, Hmac_Sha256);
    for (size_t at = 0; at < Trail.size(); at += 1u << 20) scan.Feed(std::string_view(Trail).substr(at, 1u << 20));
    scan.End();
    const TAudit_Report report =
        Check_Audit_Scans({&scan}, Key, Tail, Hmac_Sha256, [&](size_t, uint64_t Offset, size_t Count, std::string& Bytes) {
            Bytes = Trail.substr(static_cast<size_t>(Offset), Count);
            return 0u;
        });
    Sealed = report.Broken ? 0 : report.Sealed;
    return Cpu_Seconds() - start;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t middle = Values.size() / 2;
    return Values.size() % 2 == 1 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    TAudit_Key key;
    key.Key.fill(7);
    key.Id = Audit_Key_Id(key.Key, Hmac_Sha256);
    // 10,000 against 100,000 blocks; and 200,000, both far past the processor's caches, against
    // 100,000: what the caches add to the first ratio.
    const uint64_t counts[] = {10'000, 100'000, 200'000};
    std::vector<TAudit_Tail> tails(3);
    std::vector<std::string> trails;
    for (size_t i = 0; i < 3; ++i) trails.push_back(Sealed_Trail(key, counts[i], tails[i]));
    std::vector<std::vector<double>> times(3);
    for (int round = 0; round < rounds; ++round) {
        // Each side first in turn: none gains from its place.
        for (size_t side = 0; side < 3; ++side) {
            const size_t i = (static_cast<size_t>(round) + side) % 3;
            uint64_t sealed = 0;
            times[i].push_back(Check_Seconds(trails[i], key, tails[i], sealed));
            if (sealed != counts[i]) {
                std::fprintf(stderr, "the check did not find the trail whole\n");
                return 1;
            }
        }
    }
    double medians[3];
    std::printf("/AUDIT's check, CPU time, medians of %d interleaved rounds:\n", rounds);
    for (size_t i = 0; i < 3; ++i) {
        medians[i] = Median(times[i]);
        std::printf("  %7llu blocks (%zu bytes): %8.1f ms\n", static_cast<unsigned long long>(counts[i]),
                    trails[i].size(), medians[i] * 1e3);
    }
    std::printf("  100,000 / 10,000 blocks = %.2f (linear: 10)\n", medians[1] / medians[0]);
    std::printf("  200,000 / 100,000 blocks = %.2f (linear: 2; both past the caches)\n", medians[2] / medians[1]);
    std::printf("  kept per sealed block while reading: %zu bytes (never its bytes)\n", sizeof(TAudit_Scan::TBlock));
    return 0;
}
