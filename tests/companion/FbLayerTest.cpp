#include <gtest/gtest.h>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/companion/DbTestSupport.h"

using namespace lodemere::db;

TEST(FbLayer, Smoke) {
    dbtest::TempDatabase db;
    db.Connection().ExecuteImmediate("CREATE TABLE T (ID INTEGER, NAME VARCHAR(5), F FLOAT, B BLOB SUB_TYPE 1)");
    FbTransaction tx(db.Connection());
    FbStatement ins(tx, "INSERT INTO T (ID, NAME, F, B) VALUES (:id, :Name, :f, :b)");
    ins.SetText("ID", "12");
    ins.SetText("name", "abcdefg");
    ins.SetText("F", "1.5");
    ins.SetText("B", "blob text");
    EXPECT_EQ(ins.Execute(), 1u);
    tx.Commit();
    FbTransaction rt(db.Connection(), TxMode::ReadOnly);
    FbStatement sel(rt, "SELECT * FROM T");
    FbCursor cur = sel.Open();
    ASSERT_TRUE(cur.Next());
    EXPECT_EQ(cur.Text("name"), "abcde");
    EXPECT_EQ(cur.Int64("id"), 12);
    EXPECT_EQ(cur.Text("F"), "1.5");
    EXPECT_EQ(cur.Text("B"), "blob text");
    EXPECT_FALSE(cur.Next());
    EXPECT_EQ(db.Connection().Dialect(), 3);
    EXPECT_FALSE(db.Connection().EngineVersion().empty());
}
