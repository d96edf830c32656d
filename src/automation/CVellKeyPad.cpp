/*
 * Creates keypad automation objects for the module's factory, through ComObject's counted
 * creation.
 */
#include "automation/CVellKeyPad.h"

#include "automation/Classes.h"
#include "automation/ComObject.h"

namespace vjm::automation {

HRESULT CreateVellKeyPad(const IID& iid, void** object) {
    return ComObject<CVellKeyPad>::Create(iid, object);
}

}  // namespace vjm::automation
