#pragma once

#include "platform/FakePermissions.h"
#include "support/TestAccessibility.h"
#include "system/PermissionsManager.h"

// A permissions manager over doubles; Accessibility trust is the given accessibility's (or an own one's).
class PermissionsFixture {
public:
    explicit PermissionsFixture(TestAccessibility *accessibility = nullptr)
        : m_accessibility(accessibility ? accessibility : &m_own)
    {
    }

    const PermissionsManager &manager() const { return m_manager; }
    void setTrusted(bool trusted) { m_accessibility->trusted = trusted; }
    FakePermissions permissions;

private:
    TestAccessibility m_own;
    TestAccessibility *m_accessibility;
    TestWorkspace m_workspace;
    PermissionsManager m_manager{permissions, *m_accessibility, m_workspace};
};
