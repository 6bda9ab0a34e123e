/*
 * Sends the run frame for RunAddress; true only when acknowledged.
 */
#include "Run_Module.h"

namespace torrin {

bool RunUserCode(Link& link) {
    return link.Acknowledged(RunFrame(link.g.RunAddress));
}

}  // namespace torrin
