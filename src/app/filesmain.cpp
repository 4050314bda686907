// scrivlo-files and scrivlo-pdf: the file tools that load Tesseract and OpenCV, or Poppler, which "scrivlo
// tool" hands over to, so that the agent and every other command start without them.
#include "app/toolcommand.h"

#include <QStringList>

#include <cstdlib>
#include <unistd.h>

namespace {

// Tesseract's OpenMP runtime reads its thread limit once, as it loads with the program, before main().
// Without one its threads oversubscribe a small machine (recognition is 8 to 13 times slower on two cores),
// so the program starts itself again with the limit set, unless the user chose one. Recognition runs on a
// worker thread anyway: one thread keeps the machine free for everything else.
void limitRecognitionThreads([[maybe_unused]] char **argv)
{
#ifdef SCRIVLO_VISION_TOOLS
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    // Without /proc it goes on with OpenMP's default.
#endif
}

} // namespace

int main(int argc, char **argv)
{
    limitRecognitionThreads(argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return ToolCommand::run(argc, argv, args);
}
