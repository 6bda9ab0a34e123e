#pragma once
// The accessors of one interface by member id, gathered once from its type description so that
// each Invoke finds its accessor in a few steps and calls it through the instance's vtable.

#include <vector>

#include "runtime/TypeLibraryData.h"

class DispatchTable {
public:
    explicit DispatchTable(const TypeData& type);

    // Calls the 32-bit integer accessor of `memid` in the vtable of `instance`, an interface of
    // the type the table was gathered from.
    HRESULT invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   UINT* argError) const;

private:
    static constexpr unsigned kNoSlot = ~0u;

    struct Member {
        MEMBERID memid;
        unsigned getSlot;
        unsigned putSlot;
    };

    const Member* find(MEMBERID memid) const;

    std::vector<Member> members_;  // by member id
    // Member ids run from one number up without a gap, as interfaces number them: a member is
    // then found at its offset from the first, without a search.
    bool numberedWithoutGaps_ = false;
};
