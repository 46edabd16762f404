#pragma once

#include "widgets/KivSendReturnComponent.h"

/** The send/return editor of OstraPlus, with the serial/branch switch. */
class KivSendReturnComponentOstraPlus final : public KivSendReturnComponent
{
public:
    KivSendReturnComponentOstraPlus();
};
