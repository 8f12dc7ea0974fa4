// Death of the local ship and the memorial screen.
#pragma once

void die();
