// A files helper that answers in another shape than the program reads (test_door): it takes the
// request as the real one does, then answers with a message damaged as PELVARION_ODD_SHAPE says, as
// an older helper, a helper of another build or one whose memory went bad would. The program must
// take such an answer as no answer, from a helper that stopped, never as work refused or not done.

#include "shell/files/FilesWire.h"
#include "shell/files/HelperWire.h"

#include <cstdlib>
#include <string>

int main()
{
    HelperWire::CloseFrom(HelperWire::kShareLock + 1);
    HelperWire::Message message;
    if (HelperWire::Receive(HelperWire::kSocket, message) != HelperWire::Got::Message)
        return 1;
    FilesRequest request;
    if (!FilesWire::Decode(message, request))
        return 2;
    // What a real helper would answer: done, or for a write, refused (so that a shape taken for a
    // sound answer shows as "refused", never as the helper's death).
    FilesAnswer answer;
    answer.done = request.kind != FilesRequest::Kind::Write;
    answer.error = answer.done ? 0 : 13;
    HelperWire::Message odd = FilesWire::Encode(answer);
    const char* shape = std::getenv("PELVARION_ODD_SHAPE");
    const std::string how = shape ? shape : "";
    if (how == "short")
        odd.fields.pop_back();
    else if (how == "long")
        odd.fields.push_back("0");
    else if (how == "flag")
        odd.fields[0] = "yes";
    else if (how == "kind")
        odd.kind = 'W';
    else if (how == "older")
        odd = HelperWire::Message{'R', {answer.done ? "1" : "0", "", "13"}};
    else if (how == "journal")
        odd = HelperWire::Message{'j', {"Journal", ""}};
    HelperWire::Send(HelperWire::kSocket, odd.kind, odd.fields);
    return 0;
}
