// placeholder until the cleaner lands
namespace korsweep {}
