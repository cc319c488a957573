// The host's records are packed: a field may sit at any address, and
// binding a reference to it (as EXPECT_EQ's operands are bound) is
// undefined behaviour. Value(record.Field) hands the check a copy.
#pragma once

template <typename T>
T Value(T field)
{
    return field;
}
