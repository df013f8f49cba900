// gstatesvc/orb/pelaro_object_table.h
#pragma once
#include "gstatesvc/orb/export.h"
#include "gstatesvc/orb/pelaro_object_ref.h"

#include <string>

class PelaroBuffer;
class PelaroEnv;

// What the adapter holds in a slot: an object whose skeleton reads a
// request's arguments, calls the implementation and writes the reply
// (status and body) after the reply header. reply is nullptr for a request
// that expects no response.
class GSTATEORB_API PelaroServant {
public:
    virtual ~PelaroServant();
    virtual void Dispatch(const std::string& operation, PelaroBuffer& request, PelaroBuffer* reply,
                          PelaroEnv& env) = 0;

    PelaroObjectRef m_ref;   // given at activation
    int m_nSlot = -1;
};

// Where the server finds the servant a request is for: the adapter's slots,
// seen from the server, which needs nothing else of the adapter.
class GSTATEORB_API PelaroObjectTable {
public:
    virtual ~PelaroObjectTable();
    // The servant in the slot, or nullptr.
    virtual PelaroServant* FindObject(int slot) = 0;
    // The reference of the object in the slot (nil when empty).
    virtual PelaroObjectRef ReferenceOf(int slot) = 0;
};
