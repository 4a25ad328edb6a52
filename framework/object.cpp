/*
 * Defines CObject's root class record and walks base links upward to answer derivation tests.
 */
#include "framework/object.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const
{
    for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass)
        if (p == pBase)
            return true;
    return false;
}
