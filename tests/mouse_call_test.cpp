// The platform's INT 33h call on the simulated PC: raised only when a
// handler stands behind the vector, the answer of a missing driver otherwise.
#include <gtest/gtest.h>

#include "platform.h"
#include "sim_support.h"

TEST(MouseDriverCall, NoHandlerBehindTheVectorAnswersAsAMissingDriver)
{
    struct Case {
        const char* what;
        uint32_t vector;
        uint8_t first_byte;
        bool raised;
    } cases[] = {{"a driver", 0xC8000010, 0x55, true},
                 // Bytes a driver's entry begins with, beside the returns' CAh-CFh.
                 {"a driver behind a far jump", 0xC8000010, 0xEA, true},
                 {"a driver behind a short jump", 0xC8000010, 0xEB, true},
                 {"a driver that begins with PUSHF", 0xC8000010, 0x9C, true},
                 {"a driver that begins with CS:", 0xC8000010, 0x2E, true},
                 {"a driver that begins with INT 3", 0xC8000010, 0xCC, true},
                 {"a driver that begins with INT n", 0xC8000010, 0xCD, true},
                 {"a null vector", 0, 0x55, false},
                 {"a bare IRET", 0xF000FF53, 0xCF, false},
                 {"a bare RETF", 0x0070016C, 0xCB, false},
                 {"a RETF n", 0x0070016C, 0xCA, false}};
    for (const Case& c : cases) {
        Machine m;
        m.mouse.vector = c.vector;
        m.mouse.handler_byte = c.first_byte;
        m.mouse.x = 320;
        auto r = sim::run(m, [] {
            MouseRegisters regs{0x0003, 0x1111, 0x2222, 0x3333};
            mouse_driver_call(regs);
            return regs;
        });
        ASSERT_TRUE(r.ended) << r.failure;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.of(Kind::MouseCall).size(), c.raised ? 1u : 0u);
        const MouseRegisters& answer = r.value;
        EXPECT_EQ(answer.cx, c.raised ? 320 : 0);
        if (!c.raised) {
            EXPECT_EQ(answer.ax | answer.bx | answer.dx, 0);
        }
    }
}
