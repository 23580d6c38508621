// Who may touch what, said so that clang's -Wthread-safety checks it: a member GUARDED_BY a
// mutex is read or written only with that mutex held, a function that REQUIRES one is called
// only with it held. Other compilers read the names as the comments they used to be.
#ifndef IMPORTADOR_KIT_THREAD_ANNOTATIONS_H_
#define IMPORTADOR_KIT_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define IMPORTADOR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define IMPORTADOR_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) IMPORTADOR_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY IMPORTADOR_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) IMPORTADOR_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) IMPORTADOR_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) IMPORTADOR_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) IMPORTADOR_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) IMPORTADOR_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) IMPORTADOR_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) IMPORTADOR_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) IMPORTADOR_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS IMPORTADOR_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // IMPORTADOR_KIT_THREAD_ANNOTATIONS_H_
