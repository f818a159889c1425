# AddressSanitizer and UndefinedBehaviorSanitizer for the test build. They are
# applied to every target, the dlopen()ed handler libraries included, so that a
# fault inside a handler is caught like any other.
option(KELBRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(KELBRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer for scripts/tsan-test, in a build of its own: it cannot be
# combined with AddressSanitizer.
option(KELBRA_TSAN "Build with ThreadSanitizer" OFF)

if(KELBRA_TSAN)
  if(KELBRA_SANITIZE)
    message(FATAL_ERROR "KELBRA_TSAN and KELBRA_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
