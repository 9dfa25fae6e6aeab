// Families not built yet set up the default method in their place, as a
// request that cannot be met does. Each disappears as its family lands.
#include "rng/methods/methods.h"

namespace lix::rng {

void SetUpFry2x32(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpFry2x64(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpFry4x64(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpMh3(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpPcg32i(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpPcg64i(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpRanuni(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpRdrand(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpSubkey32(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpSubkey64(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpXor1024(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpXor128(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpXor4096(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpXor64(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }
void SetUpXorgens(GeneratorMethod* m) noexcept { SetUpMtHybrid(m); }

}  // namespace lix::rng
