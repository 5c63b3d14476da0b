#pragma once

#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "system/PermissionsManager.h"

// A permissions manager over doubles; Accessibility trust is the given accessibility's (or an own one's).
class PermissionsFixture {
public:
    explicit PermissionsFixture(FakeAccessibility *accessibility = nullptr, FakeWorkspace *workspace = nullptr)
        : m_accessibility(accessibility ? accessibility : &m_ownAccessibility),
          m_workspace(workspace ? workspace : &m_ownWorkspace)
    {
    }

    const PermissionsManager &manager() const { return m_manager; }
    void setTrusted(bool trusted) { m_accessibility->trusted = trusted; }
    FakePermissions permissions;

private:
    FakeAccessibility m_ownAccessibility;
    FakeWorkspace m_ownWorkspace;
    FakeAccessibility *m_accessibility;
    FakeWorkspace *m_workspace;
    PermissionsManager m_manager{permissions, *m_accessibility, *m_workspace};
};
