// A stand-in for a new build that the installer starts: like the game, it
// starts a thread of its own first; then it writes "started" in its working
// folder (its process id, that folder, its argument count) and runs until the
// other end of descriptor 3 closes (at once when there is none).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char**) {
    std::thread until_closed([] {
        char byte = 0;
        while (read(3, &byte, 1) > 0) {
        }
    });
    {
        std::ofstream out("started.tmp");
        out << getpid() << '\n' << std::filesystem::current_path().string() << '\n' << argc - 1 << '\n';
    }
    std::rename("started.tmp", "started");
    until_closed.join();
    return 0;
}
