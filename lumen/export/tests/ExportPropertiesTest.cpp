/*
 * Checks the sixteen Export properties against the block as the sandbox reads it directly. The
 * checks cover initial values, one slot per put through both the vtable and IDispatch, extreme
 * values, sharing between objects, and E_POINTER for a null out-pointer. Each test gets its object
 * from the fixture's createExport after SetUp has registered the library, and releases it at the
 * end.
 */
#include <climits>

#include "ExportFixture.h"

namespace {

using ExportProperties = ExportFixture;

TEST_F(ExportProperties, FreshSystemHoldsTheInitialValues) {
    // Runs before any object exists, so the block must already hold kInitialBlock after
    // registration alone; rawBlock yields nullopt when no block can be opened, and nullopt never
    // equals an array.
    EXPECT_EQ(sandbox_.rawBlock(), kInitialBlock);
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    for (const PropertyBinding& property : kProperties) {
        // A sentinel, so a get that answers S_OK without writing fails unless the slot really
        // holds -99.
        LONG value = -99;
        EXPECT_EQ((object->*property.get)(&value), S_OK);
        EXPECT_EQ(value, kInitialBlock[property.offset / 4]) << property.name;
    }
    object->Release();
}

// Each put lands in its own slot and nowhere else, the vtable and Invoke reach the same slot,
// and the name resolves to the member id.
TEST_F(ExportProperties, EachPropertyIsBoundToItsOffsetMemberIdAndName) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    // Each property takes two fresh values, 1001 and 1002 for the first, 1003 and 1004 for the
    // next, so a put landing in another property's slot always shows as a mismatch.
    LONG distinct = 1000;
    for (const PropertyBinding& property : kProperties) {
        SCOPED_TRACE(property.name);
        // Starts from the block as it is now and changes only this slot, so the whole-array
        // compare catches any stray write.
        auto expected = *sandbox_.rawBlock();
        ASSERT_EQ((object->*property.put)(++distinct), S_OK);
        expected[property.offset / 4] = distinct;
        EXPECT_EQ(sandbox_.rawBlock(), expected);
        EXPECT_EQ(invokeGet(object, property.memid), distinct);

        ASSERT_EQ(invokePut(object, property.memid, longVariant(++distinct)), S_OK);
        expected[property.offset / 4] = distinct;
        EXPECT_EQ(sandbox_.rawBlock(), expected);
        LONG value = 0;
        EXPECT_EQ((object->*property.get)(&value), S_OK);
        EXPECT_EQ(value, distinct);

        LPOLESTR names[] = {property.name};
        DISPID id = 0;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK);
        EXPECT_EQ(id, property.memid);
    }
    object->Release();
}

TEST_F(ExportProperties, ExtremeValuesComeBackUnchanged) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    // Each extreme is written to every property in turn, and each write is checked both through
    // get and in the raw slot.
    for (const LONG extreme : {LONG{-1}, LONG{0x7FFFFFFF}, LONG{INT32_MIN}, LONG{0}}) {
        for (const PropertyBinding& property : kProperties) {
            LONG value = 12345;
            ASSERT_EQ((object->*property.put)(extreme), S_OK);
            EXPECT_EQ((object->*property.get)(&value), S_OK);
            EXPECT_EQ(value, extreme) << property.name;
            EXPECT_EQ((*sandbox_.rawBlock())[property.offset / 4], extreme);
        }
    }
    object->Release();
}

TEST_F(ExportProperties, HighLimitWordTouchesOnlyOffsetZero) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->put_HighLimitThresholdStatusRegister(-1), S_OK);
    // Compares against kInitialBlock, so this relies on no other put having been made in this
    // test.
    auto expected = kInitialBlock;
    expected[0] = -1;
    EXPECT_EQ(sandbox_.rawBlock(), expected);
    object->Release();
}

TEST_F(ExportProperties, PutIsSeenAtOnceByAnotherObject) {
    IExport* writer = createExport();
    // The reader comes from the version-independent ProgID; since the two objects differ, the
    // value can only reach the reader through the shared block.
    IExport* reader = createExport("Lumen.Export");
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, reader);
    ASSERT_EQ(writer->put_Y_AxisSensorValue4(-7), S_OK);
    LONG value = 0;
    EXPECT_EQ(reader->get_Y_AxisSensorValue4(&value), S_OK);
    EXPECT_EQ(value, -7);
    writer->Release();
    reader->Release();
}

TEST_F(ExportProperties, GetWithoutAPlaceForTheValueAnswersEPointer) {
    IExport* object = createExport();
    ASSERT_NE(object, nullptr);
    for (const PropertyBinding& property : kProperties) {
        EXPECT_EQ((object->*property.get)(nullptr), E_POINTER) << property.name;
    }
    object->Release();
}

}  // namespace
