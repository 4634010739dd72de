// An enum the page cannot share: its second enumerator has no value of its own.
enum class Implicit { First = 0, Second };
