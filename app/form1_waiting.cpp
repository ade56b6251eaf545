// TForm1's handlers of a run that waits to try its batch again.
#include "app/form1.h"

namespace vask {

void TForm1::Timer3Timer() { waiting_ = false; }

void TForm1::MenuSendNowClick() {
    if (!waiting_) return;
    host_.StopWaiting();
    Timer3Timer();
}

void TForm1::MenuQuitClick() { EndWaiting(); }

// A session that ends while the job or an attempt runs ends that run as the
// system ends it; between attempts the run ends itself at once.
void TForm1::SessionEnd() { EndWaiting(); }

void TForm1::EndWaiting() {
    if (!waiting_) return;
    waiting_ = false;
    host_.StopWaiting();
    host_.Close();
}

}  // namespace vask
