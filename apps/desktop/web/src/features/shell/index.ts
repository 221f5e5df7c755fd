export { Shell } from './Shell';
export { preloadViews } from './deferredViews';
