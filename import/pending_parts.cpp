// The steps of Reformat that are not in this build yet: each fails with the
// out-of-memory answer or a pending error, so a run never writes a well.
#include "import/reformat_steps.h"
#include "store/errors.h"

int ReformatLogs(CFenwoldDlg&, reformat_state& state) {
    state.abort = 1;
    return 0;
}
