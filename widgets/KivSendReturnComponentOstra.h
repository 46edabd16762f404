#pragma once

#include "widgets/KivSendReturnComponent.h"

/** The send/return editor of Ostra, with the serial/branch switch. */
class KivSendReturnComponentOstra final : public KivSendReturnComponent
{
public:
    KivSendReturnComponentOstra();
};
