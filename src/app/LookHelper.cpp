// pelvarion-look: the program's look at a folder or a file on a share, made in a process of its own
// (AwayFiles.h). It holds nothing but its socket to the program and the share's lock, and loads
// nothing but the C++ runtime: left waiting on a share that never answers, it costs a few hundred
// kilobytes, and ends by itself once the share answers or goes.
//
//     pelvarion-look <path>     answers 'R' "1" (there, or can be made there) or "0" (the share is gone)

#include "shell/files/HelperWire.h"

int main(int argc, char** argv)
{
    HelperWire::CloseFrom(HelperWire::kShareLock + 1);
    if (argc != 2)
        return 2;
    // The look a file dialog's listing needs answered, not one a share's client answers from memory.
    const bool answers = HelperWire::LookThrough(argv[1]) == HelperWire::Look::Answers;
    // The program may have given up on it meanwhile: nobody reads the answer, and it just ends.
    const HelperWire::Message answer = HelperWire::EncodeLookAnswer(answers);
    HelperWire::Send(HelperWire::kSocket, answer.kind, answer.fields);
    return 0;
}
