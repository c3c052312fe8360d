/*
 * Checks how commands find their handlers and how runtime classes create objects. Base and Derived
 * each carry a message map that points to its parent's map, and OnCmdMsg searches from the most
 * derived one upwards. Handlers append to a shared log, so a test can tell which of them ran, in
 * what order, and that probes and updates ran none.
 */
#include <gtest/gtest.h>

#include "platform/framework/CmdTarget.h"

namespace {

class Base : public CCmdTarget {
public:
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    std::vector<std::string> log;
    void OnA() { log.push_back("Base::A"); }
    void OnB() { log.push_back("Base::B"); }
    void OnUpdateB(CCmdUI* ui) { ui->Enable(FALSE); }
};
// The first member links to the parent map, where the search continues when no entry here fits.
const MessageMap Base::messageMap{&CCmdTarget::messageMap,
                                  {OnCommand(1, &Base::OnA), OnCommand(2, &Base::OnB),
                                   OnUpdateCommand(2, &Base::OnUpdateB)}};

class Derived : public Base {
public:
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    void OnA2() { log.push_back("Derived::A"); }
    // Returning FALSE declines the command, and OnCmdMsg then reports it as unhandled.
    BOOL OnRange(UINT id) {
        log.push_back("range " + std::to_string(id));
        return id != 12;  // declines 12
    }
};
// Command 1 hides Base's entry; command 2 has no entry here and falls through to Base.
const MessageMap Derived::messageMap{&Base::messageMap,
                                     {OnCommand(1, &Derived::OnA2), OnCommandRange(10, 13, &Derived::OnRange)}};

TEST(CmdTarget, DerivedEntriesWinAndBaseEntriesAreFound) {
    Derived d;
    EXPECT_TRUE(d.OnCmdMsg(1, CN_COMMAND, nullptr));
    EXPECT_TRUE(d.OnCmdMsg(2, CN_COMMAND, nullptr));
    EXPECT_FALSE(d.OnCmdMsg(3, CN_COMMAND, nullptr));
    EXPECT_EQ(d.log, (std::vector<std::string>{"Derived::A", "Base::B"}));
}

TEST(CmdTarget, RangeHandlerMayDecline) {
    Derived d;
    EXPECT_TRUE(d.OnCmdMsg(11, CN_COMMAND, nullptr));
    EXPECT_FALSE(d.OnCmdMsg(12, CN_COMMAND, nullptr));
    // Both ids are logged: the handler did run for 12, and only its return value made the call
    // fail.
    EXPECT_EQ(d.log, (std::vector<std::string>{"range 11", "range 12"}));
}

TEST(CmdTarget, ProbeAndUpdateCallNothingElse) {
    Derived d;
    EXPECT_TRUE(d.OnCmdMsg(1, CN_COMMAND_PROBE, nullptr));
    EXPECT_FALSE(d.OnCmdMsg(5, CN_COMMAND_PROBE, nullptr));
    EXPECT_TRUE(d.log.empty());

    CCmdUI ui;
    ui.m_nID = 2;
    // DoUpdate returns TRUE because an update handler ran, even though that handler disabled the
    // item.
    EXPECT_TRUE(ui.DoUpdate(&d, TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    // No enabling handler: enabled iff a command handler exists.
    CCmdUI withHandler;
    withHandler.m_nID = 1;
    // The result tells whether an update handler was found, not whether the item is enabled:
    // command 1 has none, yet ends up enabled.
    EXPECT_FALSE(withHandler.DoUpdate(&d, TRUE));
    EXPECT_TRUE(withHandler.m_bEnabled);
    CCmdUI orphan;
    orphan.m_nID = 99;
    orphan.DoUpdate(&d, TRUE);
    EXPECT_FALSE(orphan.m_bEnabled);
    EXPECT_TRUE(d.log.empty());
}

TEST(RuntimeClass, CreationAndDerivation) {
    struct Thing : CCmdTarget {
        static const CRuntimeClass* GetThisClass() { return DynamicClass<Thing, CCmdTarget>("Thing"); }
        const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    };
    auto obj = Thing::GetThisClass()->CreateObject();
    ASSERT_TRUE(obj);
    // The check has to climb from Thing through CCmdTarget to reach CObject.
    EXPECT_TRUE(obj->IsKindOf(CObject::GetThisClass()));
    EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, "Thing");
}

}  // namespace
