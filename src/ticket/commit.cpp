// Placeholder until the commit is built.
#include "ticket/commit.h"
namespace tev {
bool CommitTicket(TevContext&) { return false; }
}  // namespace tev
