/*
 * Builds a jog dial automation object through ComObject and returns the interface requested by
 * iid.
 */
#include "automation/CVellJogDial.h"

#include "automation/Classes.h"
#include "automation/ComObject.h"

namespace vjm::automation {

HRESULT CreateVellJogDial(const IID& iid, void** object) {
    return ComObject<CVellJogDial>::Create(iid, object);
}

}  // namespace vjm::automation
